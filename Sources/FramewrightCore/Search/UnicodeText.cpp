/*
 * Wraps ICU so that callers pass and receive only Qt strings while splitting, trimming, case
 * mapping and matching follow Unicode rules. Text crosses into ICU and back as the same UTF-16
 * units, so an index found by ICU is also valid in the QString. A Regex compiles its pattern once,
 * and each call then makes its own matcher, which keeps the search state out of the shared object.
 * ICU failures are not reported: each function falls back to a plain result.
 */
#include "FramewrightCore/Search/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace UnicodeText {

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Walks the text by code point and hands each one to the separator test; for "a  b" split at
// spaces, the empty piece between the two spaces is dropped.
template<typename Separator> QStringList split(const QString &text, Separator isSeparator)
{
    QStringList pieces;
    QString piece;
    for (auto it = text.cbegin(); it != text.cend();) {
        const auto start = it;
        char32_t c = it->unicode();
        ++it;
        // A surrogate pair is joined before the test, so a character beyond U+FFFF is judged whole
        // and never cut in half.
        if (QChar::isHighSurrogate(c) && it != text.cend() && it->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), it->unicode());
            ++it;
        }
        if (isSeparator(c)) {
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
        } else {
            piece.append(QStringView(start, it));
        }
    }
    // The last piece has no separator after it, so it is added here.
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

} // namespace

QStringList characters(const QString &text)
{
    QStringList result;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator, each UTF-16 unit counts as one character.
    if (U_FAILURE(status)) {
        for (const QChar c : text)
            result.append(QString(c));
        return result;
    }
    // The iterator refers to this string instead of owning a copy, so it must stay alive and
    // unchanged during the loop.
    const icu::UnicodeString icuText = toIcu(text);
    breaks->setText(icuText);
    int32_t start = breaks->first();
    // Each boundary closes the piece begun at the previous one: "e" followed by U+0301 gives one
    // piece of two units. Empty text gives no pieces.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        result.append(text.mid(start, end - start));
    return result;
}

qsizetype characterCount(const QString &text)
{
    return characters(text).size();
}

// Counts code points, not units or visible characters: "e" followed by U+0301 counts 2 here but 1
// in characterCount().
qsizetype scalarCount(const QString &text)
{
    return text.toUcs4().size();
}

QStringList splitAtWhiteSpace(const QString &text)
{
    return split(text, [](char32_t c) { return u_isUWhiteSpace(UChar32(c)) != 0; });
}

QStringList splitAtSpace(const QString &text)
{
    return split(text, [](char32_t c) { return c == U' '; });
}

QString trimmedWhiteSpace(const QString &text)
{
    const QList<uint> scalars = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = scalars.size();
    while (first < last && u_isUWhiteSpace(UChar32(scalars[first])))
        ++first;
    // Stopping at first keeps the length from going negative; text of white space alone ends with
    // both equal and gives an empty string.
    while (last > first && u_isUWhiteSpace(UChar32(scalars[last - 1])))
        --last;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData() + first), last - first);
}

QString lowercased(const QString &text)
{
    icu::UnicodeString icuText = toIcu(text);
    // The root locale keeps "I" to "i" on a desktop set to Turkish as well.
    icuText.toLower(icu::Locale::getRoot());
    return fromIcu(icuText);
}

QString uppercased(const QString &text)
{
    icu::UnicodeString icuText = toIcu(text);
    // Full mapping can change the length: "ß" becomes "SS".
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
    // A pattern that does not compile leaves m_compiled null, and the methods below then act as if
    // nothing matched.
    if (U_SUCCESS(status) && compiled)
        m_compiled.reset(new Compiled { std::move(compiled) });
}

// Defined here because the unique_ptr can only delete Compiled where that type is complete.
Regex::~Regex() = default;

bool Regex::containsMatch(const QString &text) const
{
    if (!m_compiled)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher keeps a reference to its input, so the converted text needs a named variable
    // that outlives it.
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
    // lookingAt() anchors the match at the start but lets it stop before the end of the text. An
    // empty match gives 0, which differs from no match.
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
    // ICU reads the replacement as a template: "$1" inserts the first group, and a literal dollar
    // sign needs a backslash.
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
    // Collects whole matches, not their groups; an ICU error ends the loop and keeps what was
    // found so far.
    while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status))
        result.append(fromIcu(matcher->group(status)));
    return result;
}

} // namespace UnicodeText
