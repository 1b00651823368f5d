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
    // The key is valid until the next call that reads a string.
    bool nextKey(bool &first, QByteArrayView &key);

    // A string as written, quotes included, checked but not unescaped. `canonical` tells whether
    // every escape in it is the one a writer that escapes only the quotation mark, the backslash and
    // control characters (short forms where JSON has them, else \u00xx) would use; such a token can be
    // copied to that writer's output unchanged.
    struct StringToken
    {
        QByteArrayView text;
        bool escaped = false;
        bool canonical = true;
    };
    bool readStringToken(StringToken &token);
    // The UTF-8 text of a token from readStringToken(): a view into the token, or, for one with
    // escapes, into `scratch`.
    static QByteArrayView unescaped(const StringToken &token, QByteArray &scratch);

    bool readString(QString &value);
    // Valid UTF-8 as a string, exactly: a leading U+FEFF is text like any other character, not a mark
    // to drop (QString::fromUtf8 drops it, so a note or title that starts with one would change).
    static QString toString(QByteArrayView utf8);
    // The unescaped, valid UTF-8 text of a string, valid until the next call that reads a string.
    bool readStringView(QByteArrayView &value);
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
    void skipWhitespace()
    {
        while (m_position < m_end
            && (*m_position == ' ' || *m_position == '\n' || *m_position == '\r' || *m_position == '\t'))
            ++m_position;
    }
    bool expect(char c);
    bool readLiteral(const char *literal);
    bool skipValue(int depth);
    bool checkEscape(bool &canonical);

    const char *m_begin;
    const char *m_position;
    const char *m_end;
    QByteArray m_scratch; // unescaped text of strings that hold escapes
    QString m_error;
    qsizetype m_errorOffset = -1;
};
