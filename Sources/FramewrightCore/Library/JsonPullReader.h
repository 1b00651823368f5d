#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A strict, allocation-light reader of JSON text (RFC 8259) in UTF-8, pulled value by value, so
// that a document can be checked against its schema while it is read instead of going through a
// general tree first. It rejects what a strict parser rejects: invalid UTF-8, unescaped control
// characters, lone surrogate escapes, leading zeros, trailing commas, text after the document and
// nesting deeper than 256 levels. After the first error every call answers false and error() and
// errorOffset() tell what and where.
class JsonPullReader
{
public:
    enum class Type { object, array, string, number, boolean, null, invalid };

    explicit JsonPullReader(QByteArrayView json);

    // The type of the next value, without consuming it (invalid on an error or at the end).
    Type peek();

    bool beginArray();
    // Inside an array: true when another element follows (consuming the comma between elements),
    // false after consuming the closing bracket or on an error. `first` starts true for each array.
    bool nextElement(bool &first);

    bool beginObject();
    // Inside an object: true with the next member's key (the reader then stands before its value),
    // false after consuming the closing brace or on an error. `first` starts true for each object.
    bool nextKey(bool &first, QByteArray &key);

    bool readString(QString &value);
    bool readStringUtf8(QByteArray &value); // unescaped, valid UTF-8
    // The number's text exactly as written, checked against the JSON grammar.
    bool readNumber(QByteArrayView &token);
    bool readBoolean(bool &value);
    bool readNull();
    bool skipValue();

    // True when only whitespace is left after the document.
    bool atEnd();

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    qsizetype errorOffset() const { return m_errorOffset; }

    // Fails the reader from outside, for schema errors, at the current position.
    bool fail(const QString &message);

private:
    void skipWhitespace();
    bool expect(char c);
    bool readLiteral(const char *literal);
    bool skipValue(int depth);
    bool appendEscape(QByteArray &out);

    const char *m_begin;
    const char *m_position;
    const char *m_end;
    QString m_error;
    qsizetype m_errorOffset = -1;
};
