#include "FramewrightCore/Library/IndexJsonOutput.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

const char hexDigits[] = "0123456789abcdef";

// Writes the escape of an ASCII character that cannot stand in a JSON string as it is.
char *putEscape(char *p, unsigned char c)
{
    *p++ = '\\';
    switch (c) {
    case '"':
    case '\\':
        *p++ = char(c);
        break;
    case '\b':
        *p++ = 'b';
        break;
    case '\f':
        *p++ = 'f';
        break;
    case '\n':
        *p++ = 'n';
        break;
    case '\r':
        *p++ = 'r';
        break;
    case '\t':
        *p++ = 't';
        break;
    default:
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = hexDigits[c >> 4];
        *p++ = hexDigits[c & 0xF];
    }
    return p;
}

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

} // namespace

JsonOutput::JsonOutput(AtomicFile::Sink sink, qsizetype bufferSize) : m_sink(std::move(sink))
{
    m_buffer.resize(std::max<qsizetype>(bufferSize, 64));
}

void JsonOutput::flush()
{
    if (m_size > 0 && m_ok)
        m_ok = m_sink(QByteArrayView(m_buffer.constData(), m_size));
    m_size = 0;
}

void JsonOutput::makeRoom(qsizetype bytes)
{
    flush();
    if (bytes > m_buffer.size())
        m_buffer.resize(bytes);
}

void JsonOutput::indent(int level)
{
    static const char spaces[] = "                ";
    put(spaces, 2 * std::clamp(level, 0, 8));
}

void JsonOutput::string(QStringView text)
{
    char *p = reserve(6 * text.size() + 2);
    *p++ = '"';
    const char16_t *c = text.utf16();
    const char16_t *end = c + text.size();
    while (c < end) {
        const char16_t unit = *c++;
        if (unit < 0x80) {
            if (needsEscape(unit))
                p = putEscape(p, (unsigned char)unit);
            else
                *p++ = char(unit);
        } else if (unit < 0x800) {
            *p++ = char(0xC0 | (unit >> 6));
            *p++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && c < end && QChar::isLowSurrogate(*c)) {
            const char32_t scalar = QChar::surrogateToUcs4(unit, *c++);
            *p++ = char(0xF0 | (scalar >> 18));
            *p++ = char(0x80 | ((scalar >> 12) & 0x3F));
            *p++ = char(0x80 | ((scalar >> 6) & 0x3F));
            *p++ = char(0x80 | (scalar & 0x3F));
        } else {
            const char16_t bmp = QChar::isSurrogate(unit) ? char16_t(0xFFFD) : unit;
            *p++ = char(0xE0 | (bmp >> 12));
            *p++ = char(0x80 | ((bmp >> 6) & 0x3F));
            *p++ = char(0x80 | (bmp & 0x3F));
        }
    }
    *p++ = '"';
    commit(p);
}

void JsonOutput::stringFromUtf8(QByteArrayView text)
{
    char *p = reserve(6 * text.size() + 2);
    *p++ = '"';
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (needsEscape(c))
            p = putEscape(p, c);
        else
            *p++ = byte;
    }
    *p++ = '"';
    commit(p);
}

bool JsonOutput::finish()
{
    flush();
    return m_ok;
}

JsonObjectWriter::JsonObjectWriter(JsonOutput &out, int level) : m_out(out), m_level(level)
{
    m_out.put("{", 1);
}

JsonOutput &JsonObjectWriter::key(QByteArrayView name)
{
    // ",\n", the indentation, the quoted name and " : " in one go: keys are most of the small writes.
    const int indent = 2 * std::clamp(m_level + 1, 0, 8);
    char *p = m_out.reserve(2 + indent + name.size() + 5);
    if (!m_first)
        *p++ = ',';
    *p++ = '\n';
    std::memset(p, ' ', size_t(indent));
    p += indent;
    *p++ = '"';
    std::memcpy(p, name.data(), size_t(name.size()));
    p += name.size();
    std::memcpy(p, "\" : ", 4);
    m_out.commit(p + 4);
    m_first = false;
    return m_out;
}

void JsonObjectWriter::ascii(QByteArrayView name, QByteArrayView value)
{
    JsonOutput &out = key(name);
    out.put("\"", 1);
    out.put(value);
    out.put("\"", 1);
}

void JsonObjectWriter::integer(QByteArrayView name, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    key(name).put(buffer, result.ptr - buffer);
}

void JsonObjectWriter::real(QByteArrayView name, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    key(name).put(buffer, result.ptr - buffer);
}

void JsonObjectWriter::finish()
{
    if (!m_first) {
        m_out.put("\n", 1);
        m_out.indent(m_level);
    }
    m_out.put("}", 1);
}
