#include "FramewrightCore/Library/JsonPullReader.h"

#include <QStringDecoder>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int maximumDepth = 256;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(QByteArray &out, char32_t scalar)
{
    if (scalar < 0x80) {
        out.append(char(scalar));
    } else if (scalar < 0x800) {
        out.append(char(0xC0 | (scalar >> 6)));
        out.append(char(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.append(char(0xE0 | (scalar >> 12)));
        out.append(char(0x80 | ((scalar >> 6) & 0x3F)));
        out.append(char(0x80 | (scalar & 0x3F)));
    } else {
        out.append(char(0xF0 | (scalar >> 18)));
        out.append(char(0x80 | ((scalar >> 12) & 0x3F)));
        out.append(char(0x80 | ((scalar >> 6) & 0x3F)));
        out.append(char(0x80 | (scalar & 0x3F)));
    }
}

// The length of the well-formed UTF-8 sequence at p (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the bytes there are not one.
int utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = p[0];
    auto continuation = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if (lead == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (lead == 0xED && p[1] >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if (lead == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (lead == 0xF4 && p[1] >= 0x90)
            return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

bool isShortEscape(unsigned char c)
{
    return c == 'n' || c == '"' || c == '\\' || c == 't' || c == 'r' || c == 'b' || c == 'f';
}

// Skips bytes that need no attention inside a string: printable ASCII other than the quotation
// mark and the backslash. Most of an index is such text, so this goes 16 or 8 bytes at a time.
const unsigned char *skipPlainAscii(const unsigned char *p, const unsigned char *end)
{
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i backslashes = _mm_set1_epi8('\\');
    const __m128i spaces = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // As signed bytes, control characters and every byte of a non-ASCII character are below 0x20.
        const __m128i special
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)),
                _mm_cmplt_epi8(bytes, spaces));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        constexpr quint64 ones = 0x0101010101010101ULL;
        constexpr quint64 highs = 0x8080808080808080ULL;
        const quint64 quote = word ^ (ones * '"');
        const quint64 backslash = word ^ (ones * '\\');
        const quint64 special
            = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | (word - ones * 0x20) | word;
        if (special & highs)
            break;
        p += 8;
    }
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\')
        ++p;
    return p;
}

} // namespace

JsonPullReader::JsonPullReader(QByteArrayView json)
    : m_begin(json.data()), m_position(json.data()), m_end(json.data() + json.size())
{
    // A byte-order mark is no part of the document.
    if (json.size() >= 3 && std::memcmp(m_position, "\xEF\xBB\xBF", 3) == 0)
        m_position += 3;
}

bool JsonPullReader::fail(const QString &message)
{
    if (m_error.isEmpty()) {
        m_error = message;
        m_errorOffset = m_position - m_begin;
    }
    return false;
}

bool JsonPullReader::expect(char c)
{
    if (failed())
        return false;
    skipWhitespace();
    if (m_position == m_end)
        return fail(QStringLiteral("unexpected end of text, expected '%1'").arg(QLatin1Char(c)));
    if (*m_position != c)
        return fail(QStringLiteral("expected '%1'").arg(QLatin1Char(c)));
    ++m_position;
    return true;
}

JsonPullReader::Type JsonPullReader::peek()
{
    if (failed())
        return Type::invalid;
    skipWhitespace();
    if (m_position == m_end)
        return Type::invalid;
    switch (*m_position) {
    case '{':
        return Type::object;
    case '[':
        return Type::array;
    case '"':
        return Type::string;
    case 't':
    case 'f':
        return Type::boolean;
    case 'n':
        return Type::null;
    default:
        return (*m_position == '-' || isDigit(*m_position)) ? Type::number : Type::invalid;
    }
}

bool JsonPullReader::beginArray()
{
    return expect('[');
}

bool JsonPullReader::nextElement(bool &first)
{
    if (failed())
        return false;
    skipWhitespace();
    if (m_position < m_end && *m_position == ']') {
        ++m_position;
        return false;
    }
    if (first) {
        first = false;
        return true;
    }
    if (!expect(','))
        return false;
    skipWhitespace();
    if (m_position < m_end && *m_position == ']')
        return fail(QStringLiteral("trailing comma"));
    return true;
}

bool JsonPullReader::beginObject()
{
    return expect('{');
}

bool JsonPullReader::nextKey(bool &first, QByteArrayView &key)
{
    if (failed())
        return false;
    skipWhitespace();
    if (m_position < m_end && *m_position == '}') {
        ++m_position;
        return false;
    }
    if (!first) {
        if (!expect(','))
            return false;
        skipWhitespace();
    }
    first = false;
    if (m_position == m_end || *m_position != '"')
        return fail(QStringLiteral("expected a member name"));
    if (!readStringView(key))
        return false;
    return expect(':');
}

bool JsonPullReader::checkEscape(bool &canonical)
{
    // m_position stands after the backslash.
    if (m_position == m_end)
        return fail(QStringLiteral("unterminated escape"));
    const char c = *m_position++;
    switch (c) {
    case '"':
    case '\\':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return true;
    case '/':
        canonical = false;
        return true;
    case 'u':
        break;
    default:
        return fail(QStringLiteral("invalid escape"));
    }
    auto readHex4 = [this](char32_t &unit, bool &lowerCase) {
        if (m_end - m_position < 4)
            return fail(QStringLiteral("unterminated \\u escape"));
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(m_position[i]);
            if (digit < 0)
                return fail(QStringLiteral("invalid \\u escape"));
            if (m_position[i] >= 'A' && m_position[i] <= 'F')
                lowerCase = false;
            unit = unit * 16 + char32_t(digit);
        }
        m_position += 4;
        return true;
    };
    char32_t unit = 0;
    bool lowerCase = true;
    if (!readHex4(unit, lowerCase))
        return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return fail(QStringLiteral("lone low surrogate escape"));
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (m_end - m_position < 2 || m_position[0] != '\\' || m_position[1] != 'u')
            return fail(QStringLiteral("lone high surrogate escape"));
        m_position += 2;
        char32_t low = 0;
        if (!readHex4(low, lowerCase))
            return false;
        if (low < 0xDC00 || low > 0xDFFF)
            return fail(QStringLiteral("lone high surrogate escape"));
        canonical = false;
        return true;
    }
    const bool hasShortForm = unit == '\b' || unit == '\t' || unit == '\n' || unit == '\f' || unit == '\r';
    if (unit >= 0x20 || hasShortForm || !lowerCase)
        canonical = false;
    return true;
}

bool JsonPullReader::readStringToken(StringToken &token)
{
    if (!expect('"'))
        return false;
    const char *start = m_position - 1;
    token.escaped = false;
    token.canonical = true;
    const auto *p = reinterpret_cast<const unsigned char *>(m_position);
    const auto *end = reinterpret_cast<const unsigned char *>(m_end);
    while (true) {
        p = skipPlainAscii(p, end);
        if (p == end) {
            m_position = reinterpret_cast<const char *>(p);
            return fail(QStringLiteral("unterminated string"));
        }
        const unsigned char c = *p;
        if (c == '"') {
            m_position = reinterpret_cast<const char *>(p + 1);
            token.text = QByteArrayView(start, m_position - start);
            return true;
        }
        if (c == '\\') {
            token.escaped = true;
            // The short escapes (line breaks in recognised text above all) need no more than a look.
            if (end - p >= 2 && isShortEscape(p[1])) {
                p += 2;
                continue;
            }
            m_position = reinterpret_cast<const char *>(p + 1);
            if (!checkEscape(token.canonical))
                return false;
            p = reinterpret_cast<const unsigned char *>(m_position);
            continue;
        }
        if (c < 0x20) {
            m_position = reinterpret_cast<const char *>(p);
            return fail(QStringLiteral("unescaped control character in a string"));
        }
        if (c < 0x80) {
            ++p;
            continue;
        }
        // Two-byte characters (accented Latin, Greek, Cyrillic …) are the common case.
        if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            p += 2;
            continue;
        }
        const int length = utf8SequenceLength(p, end);
        if (length == 0) {
            m_position = reinterpret_cast<const char *>(p);
            return fail(QStringLiteral("invalid UTF-8"));
        }
        p += length;
    }
}

QByteArrayView JsonPullReader::unescaped(const StringToken &token, QByteArray &scratch)
{
    const QByteArrayView content = token.text.sliced(1, token.text.size() - 2);
    if (!token.escaped)
        return content;
    scratch.resize(0);
    scratch.reserve(content.size());
    const char *p = content.data();
    const char *end = p + content.size();
    auto hex4 = [](const char *at) {
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i)
            unit = unit * 16 + char32_t(hexValue(at[i]));
        return unit;
    };
    while (p < end) {
        const char *backslash = static_cast<const char *>(std::memchr(p, '\\', size_t(end - p)));
        if (!backslash) {
            scratch.append(p, end - p);
            break;
        }
        scratch.append(p, backslash - p);
        p = backslash + 1;
        if (p == end)
            break;
        const char c = *p++;
        switch (c) {
        case 'b':
            scratch.append('\b');
            break;
        case 'f':
            scratch.append('\f');
            break;
        case 'n':
            scratch.append('\n');
            break;
        case 'r':
            scratch.append('\r');
            break;
        case 't':
            scratch.append('\t');
            break;
        case 'u': {
            if (end - p < 4)
                return QByteArrayView(scratch);
            char32_t unit = hex4(p);
            p += 4;
            if (unit >= 0xD800 && unit <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (hex4(p + 2) - 0xDC00);
                p += 6;
            }
            appendUtf8(scratch, unit);
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            scratch.append(c);
        }
    }
    return QByteArrayView(scratch);
}

bool JsonPullReader::readStringView(QByteArrayView &value)
{
    StringToken token;
    if (!readStringToken(token))
        return false;
    value = unescaped(token, m_scratch);
    return true;
}

bool JsonPullReader::readString(QString &value)
{
    QByteArrayView utf8;
    if (!readStringView(utf8))
        return false;
    value = toString(utf8);
    return true;
}

QString JsonPullReader::toString(QByteArrayView utf8)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

bool JsonPullReader::readNumber(QByteArrayView &token)
{
    if (failed())
        return false;
    skipWhitespace();
    const char *start = m_position;
    const char *p = m_position;
    if (p < m_end && *p == '-')
        ++p;
    if (p == m_end || !isDigit(*p))
        return fail(QStringLiteral("expected a number"));
    if (*p == '0') {
        ++p;
    } else {
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p < m_end && *p == '.') {
        ++p;
        if (p == m_end || !isDigit(*p)) {
            m_position = p;
            return fail(QStringLiteral("expected a digit after the decimal point"));
        }
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (p == m_end || !isDigit(*p)) {
            m_position = p;
            return fail(QStringLiteral("expected a digit in the exponent"));
        }
        while (p < m_end && isDigit(*p))
            ++p;
    }
    // "01" or "1x": a number must end where a value ends.
    if (p < m_end && (isDigit(*p) || *p == '.' || ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))) {
        m_position = p;
        return fail(QStringLiteral("malformed number"));
    }
    token = QByteArrayView(start, p - start);
    m_position = p;
    return true;
}

bool JsonPullReader::readLiteral(const char *literal)
{
    if (failed())
        return false;
    skipWhitespace();
    const size_t length = std::strlen(literal);
    if (size_t(m_end - m_position) < length || std::memcmp(m_position, literal, length) != 0)
        return fail(QStringLiteral("invalid literal"));
    const char *after = m_position + length;
    if (after < m_end && ((*after >= 'a' && *after <= 'z') || (*after >= 'A' && *after <= 'Z') || isDigit(*after)))
        return fail(QStringLiteral("invalid literal"));
    m_position = after;
    return true;
}

bool JsonPullReader::readBoolean(bool &value)
{
    if (peek() != Type::boolean)
        return fail(QStringLiteral("expected true or false"));
    value = *m_position == 't';
    return readLiteral(value ? "true" : "false");
}

bool JsonPullReader::readNull()
{
    return readLiteral("null");
}

bool JsonPullReader::skipValue()
{
    return skipValue(0);
}

bool JsonPullReader::skipValue(int depth)
{
    if (depth > maximumDepth)
        return fail(QStringLiteral("nested too deeply"));
    switch (peek()) {
    case Type::object: {
        if (!beginObject())
            return false;
        bool first = true;
        QByteArrayView key;
        while (nextKey(first, key)) {
            if (!skipValue(depth + 1))
                return false;
        }
        return !failed();
    }
    case Type::array: {
        if (!beginArray())
            return false;
        bool first = true;
        while (nextElement(first)) {
            if (!skipValue(depth + 1))
                return false;
        }
        return !failed();
    }
    case Type::string: {
        StringToken ignored;
        return readStringToken(ignored);
    }
    case Type::number: {
        QByteArrayView ignored;
        return readNumber(ignored);
    }
    case Type::boolean: {
        bool ignored = false;
        return readBoolean(ignored);
    }
    case Type::null:
        return readNull();
    case Type::invalid:
        break;
    }
    return fail(m_position == m_end ? QStringLiteral("unexpected end of text") : QStringLiteral("expected a value"));
}

bool JsonPullReader::atEnd()
{
    if (failed())
        return false;
    skipWhitespace();
    if (m_position != m_end)
        return fail(QStringLiteral("text after the document"));
    return true;
}
