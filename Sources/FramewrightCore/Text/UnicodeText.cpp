#include "FramewrightCore/Text/UnicodeText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace UnicodeText {

namespace {

// A read-only alias of the text: ICU reads the QString's own storage, nothing is copied.
icu::UnicodeString aliasOf(QStringView text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// ICU's character break iterator, made once per thread: making one reads the rules each time.
icu::BreakIterator *characterBreaks()
{
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return breaks.get();
}

template<typename Separator> QStringList split(QStringView text, Separator isSeparator)
{
    QStringList pieces;
    qsizetype pieceStart = 0;
    forEachScalar(text, [&](char32_t scalar, qsizetype start, qsizetype length) {
        if (!isSeparator(scalar))
            return;
        if (start > pieceStart)
            pieces.append(text.mid(pieceStart, start - pieceStart).toString());
        pieceStart = start + length;
    });
    if (text.size() > pieceStart)
        pieces.append(text.mid(pieceStart).toString());
    return pieces;
}

bool isWhiteSpace(char32_t scalar)
{
    return u_isUWhiteSpace(UChar32(scalar)) != 0;
}

} // namespace

QList<qsizetype> boundaries(QStringView text)
{
    QList<qsizetype> result { 0 };
    if (text.isEmpty())
        return result;
    if (icu::BreakIterator *breaks = characterBreaks()) {
        const icu::UnicodeString alias = aliasOf(text);
        breaks->setText(alias);
        breaks->first();
        for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next())
            result.append(end);
        // The iterator must not keep pointing into the caller's text.
        breaks->setText(icu::UnicodeString());
    } else {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary())
            result.append(position);
    }
    if (result.last() != text.size())
        result.append(text.size());
    return result;
}

QStringList characters(QStringView text)
{
    const QList<qsizetype> bounds = boundaries(text);
    QStringList result;
    result.reserve(bounds.size() - 1);
    for (qsizetype i = 1; i < bounds.size(); ++i)
        result.append(text.mid(bounds[i - 1], bounds[i] - bounds[i - 1]).toString());
    return result;
}

qsizetype characterCount(QStringView text)
{
    return boundaries(text).size() - 1;
}

QString firstCharacters(QStringView text, qsizetype n)
{
    if (n <= 0)
        return QString();
    const QList<qsizetype> bounds = boundaries(text);
    if (n >= bounds.size() - 1)
        return text.toString();
    return text.left(bounds.at(n)).toString();
}

QString lastCharacters(QStringView text, qsizetype n)
{
    if (n <= 0)
        return QString();
    const QList<qsizetype> bounds = boundaries(text);
    const qsizetype count = bounds.size() - 1;
    if (n >= count)
        return text.toString();
    return text.mid(bounds.at(count - n)).toString();
}

QStringView firstCharacter(QStringView text)
{
    const QList<qsizetype> bounds = boundaries(text);
    return bounds.size() < 2 ? text.left(0) : text.left(bounds.at(1));
}

QStringView lastCharacter(QStringView text)
{
    const QList<qsizetype> bounds = boundaries(text);
    return bounds.size() < 2 ? text.left(0) : text.mid(bounds.at(bounds.size() - 2));
}

qsizetype scalarCount(QStringView text)
{
    qsizetype count = 0;
    forEachScalar(text, [&](char32_t, qsizetype, qsizetype) { ++count; });
    return count;
}

char32_t firstScalar(QStringView text)
{
    char32_t result = 0;
    forEachScalar(text.left(2), [&](char32_t scalar, qsizetype start, qsizetype) {
        if (start == 0)
            result = scalar;
    });
    return result;
}

bool isLineBreak(char32_t scalar)
{
    switch (scalar) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QStringList splitAtWhiteSpace(QStringView text)
{
    return split(text, isWhiteSpace);
}

QStringList splitAtSpace(QStringView text)
{
    return split(text, [](char32_t c) { return c == U' '; });
}

QString trimmedWhiteSpace(QStringView text)
{
    qsizetype first = text.size();
    qsizetype end = 0;
    forEachScalar(text, [&](char32_t scalar, qsizetype start, qsizetype length) {
        if (isWhiteSpace(scalar))
            return;
        first = std::min(first, start);
        end = start + length;
    });
    return first < end ? text.mid(first, end - first).toString() : QString();
}

QString lowercased(QStringView text)
{
    icu::UnicodeString icuText = toIcu(text);
    icuText.toLower(icu::Locale::getRoot());
    return fromIcu(icuText);
}

QString uppercased(QStringView text)
{
    icu::UnicodeString icuText = toIcu(text);
    icuText.toUpper(icu::Locale::getRoot());
    return fromIcu(icuText);
}

struct Regex::Compiled
{
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(const QString &pattern, bool caseInsensitive)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toIcu(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_SUCCESS(status) && compiled)
        m_compiled.reset(new Compiled { std::move(compiled) });
}

Regex::~Regex() = default;

bool Regex::containsMatch(const QString &text) const
{
    if (!m_compiled)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuText = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(icuText, status));
    return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

std::optional<qsizetype> Regex::matchAtStart(const QString &text) const
{
    if (!m_compiled)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuText = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(icuText, status));
    if (U_FAILURE(status) || !matcher->lookingAt(status) || U_FAILURE(status))
        return std::nullopt;
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return qsizetype(end);
}

QString Regex::replaceAll(const QString &text, const QString &replacement) const
{
    if (!m_compiled)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuText = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(icuText, status));
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString result = matcher->replaceAll(toIcu(replacement), status);
    return U_SUCCESS(status) ? fromIcu(result) : text;
}

QStringList Regex::matches(const QString &text) const
{
    QStringList result;
    if (!m_compiled)
        return result;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuText = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(icuText, status));
    while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status))
        result.append(fromIcu(matcher->group(status)));
    return result;
}

} // namespace UnicodeText
