#pragma once

#include "FramewrightCore/Storage/AtomicFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstring>

// Pretty-printed JSON text written through a cursor into a fixed buffer that is handed to a sink
// whenever it fills, so that a large document never has to be in memory whole.
class JsonOutput
{
public:
    explicit JsonOutput(AtomicFile::Sink sink, qsizetype bufferSize = 256 * 1024);

    // Room for `bytes` more bytes at the cursor; commit() says how many were used.
    char *reserve(qsizetype bytes)
    {
        if (m_size + bytes > m_buffer.size()) [[unlikely]]
            makeRoom(bytes);
        return m_buffer.data() + m_size;
    }
    void commit(char *end) { m_size = end - m_buffer.constData(); }

    void put(const char *text, qsizetype length)
    {
        std::memcpy(reserve(length), text, size_t(length));
        m_size += length;
    }
    void put(QByteArrayView text) { put(text.data(), text.size()); }
    void indent(int level);

    // A JSON string from UTF-16 text: UTF-8, with the quotation mark, the backslash and control
    // characters escaped (\b \f \n \r \t, else \u00xx). A lone surrogate becomes U+FFFD.
    void string(QStringView text);
    // The same from valid UTF-8 text.
    void stringFromUtf8(QByteArrayView text);

    // Hands the rest to the sink; false when any piece could not be written.
    bool finish();
    bool ok() const { return m_ok; }

private:
    void flush();
    void makeRoom(qsizetype bytes);

    AtomicFile::Sink m_sink;
    QByteArray m_buffer;
    qsizetype m_size = 0;
    bool m_ok = true;
};

// Writes the members of one object in the order they are added (callers add them sorted), two
// spaces per level, " : " between key and value.
class JsonObjectWriter
{
public:
    JsonObjectWriter(JsonOutput &out, int level);

    // Writes the member's key; the caller writes its value.
    JsonOutput &key(QByteArrayView name);
    void ascii(QByteArrayView name, QByteArrayView value); // a string value that needs no escaping
    void integer(QByteArrayView name, qint64 value);
    void real(QByteArrayView name, double value);
    void finish();

private:
    JsonOutput &m_out;
    int m_level;
    bool m_first = true;
};
