/*
 * Turns free text, or an answer with a JSON object somewhere in it, into a checked search query
 * and then into a results address. decode cuts out the braced part, reads "query", strips the
 * preamble and optionally people, refuses non-answers and shortens the rest. Its result still has
 * to pass validating, so both ways in obey the same limits. Failures before parsing, in the JSON
 * and in the final text are answered differently.
 */
#include "FramewrightCore/Search/ScreenshotSearchQuery.h"

#include "FramewrightCore/Text/UnicodeText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <unicode/uchar.h>

namespace {

// Query lengths count characters, while the answer limit counts UTF-8 bytes. A decoded answer is
// cut to 14 words before the general limit of 30 applies.
constexpr qsizetype kLongestQuery = 180;
constexpr qsizetype kMostWords = 30;
constexpr qsizetype kShortestQuery = 2;
constexpr qsizetype kMostAnswerWords = 14;
constexpr qsizetype kLongestAnswerBytes = 65536;

// Matches "://" anywhere, and the listed prefixes only where no letter or digit stands before
// them: "site:x" matches, "website:x" and "data: 5" do not. The pattern is lower case, so the text
// must be lowercased first.
const UnicodeText::Regex &addressOrOperator()
{
    static const UnicodeText::Regex regex(
        QStringLiteral("://|(^|[^\\p{L}\\p{N}])(www\\.|(site|inurl|javascript|data|file):\\S)"));
    return regex;
}

// Takes the lead-in off an answer: "The main subject of this image is a red bicycle" leaves "a red
// bicycle".
const UnicodeText::Regex &preamble()
{
    static const UnicodeText::Regex regex(
        QStringLiteral("(?i)^(the )?main subject( of (the|this) (image|picture|screenshot))?( is|:)\\s+"));
    return regex;
}

// Must be lower case, as decode looks for them in lowercased text.
const QStringList &nonAnswers()
{
    static const QStringList phrases { QStringLiteral("no discernible"), QStringLiteral("no visible content"),
        QStringLiteral("no recognisable"), QStringLiteral("no recognizable"), QStringLiteral("no clear subject"),
        QStringLiteral("main subject"), QStringLiteral("search words") };
    return phrases;
}

// 0 picks titles followed by a name, along with a "from" or "to" before them. Any other value
// picks "from" or "to" followed by at least two capitalised words, so "flight to Paris" stays
// whole.
const UnicodeText::Regex &people(int which)
{
    static const UnicodeText::Regex titled(QStringLiteral(
        "(\\b(from|to)\\s+)?\\b(Mr|Mrs|Ms|Miss|Dr)\\.?\\s+([A-Z]\\.\\s*)?[A-Z][\\p{L}'-]+(\\s+[A-Z][\\p{L}'-]+)*"));
    static const UnicodeText::Regex named(QStringLiteral("\\b(from|to)\\s+[A-Z][\\p{L}'-]+(\\s+[A-Z][\\p{L}'-]+)+"));
    return which == 0 ? titled : named;
}

bool hasControlOrFormat(const QString &text)
{
    for (const uint scalar : text.toUcs4()) {
        const int8_t type = u_charType(UChar32(scalar));
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR)
            return true;
    }
    return false;
}

QString withoutPreamble(const QString &text)
{
    const auto end = preamble().matchAtStart(text);
    // A text that is nothing but the preamble is kept, not emptied.
    if (end && *end < text.size())
        return text.mid(*end);
    return text;
}

QString withoutPeople(const QString &text)
{
    // Titled names go first, then the untitled ones; splitting and joining again closes the gaps
    // they leave.
    const QString removed = people(1).replaceAll(people(0).replaceAll(text, QString()), QString());
    return UnicodeText::splitAtWhiteSpace(removed).join(QLatin1Char(' '));
}

bool isLetter(const QString &character)
{
    // Only the first code point is tested, so a letter followed by combining marks still counts as
    // one.
    const QList<uint> scalars = character.toUcs4();
    return !scalars.isEmpty() && u_isalpha(UChar32(scalars.first()))
        && (U_GET_GC_MASK(UChar32(scalars.first())) & U_GC_L_MASK);
}

QString shortened(const QString &text)
{
    QStringList words = UnicodeText::splitAtWhiteSpace(text);
    // A text that reaches the limit may have been cut within its last word, so that word is
    // dropped unless it is the only one.
    if (UnicodeText::characterCount(text) >= ScreenshotSearchQuery::answerLimit && words.size() >= 2)
        words.removeLast();
    return words.mid(0, kMostAnswerWords).join(QLatin1Char(' '));
}

// The first "{" and the last "}" standing as characters of their own.
std::optional<QString> bracedText(const QString &answer)
{
    const QStringList characters = UnicodeText::characters(answer);
    qsizetype open = -1, close = -1, offset = 0, openOffset = 0, closeEnd = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QString &character = characters[i];
        if (open < 0 && character == QLatin1String("{")) {
            open = i;
            openOffset = offset;
        }
        // Offsets count UTF-16 units, as mid expects, while i counts characters. The opening
        // offset is taken before this step and the closing one after it, so both braces are kept:
        // "ab{c}d" gives 2 and 5, hence "{c}".
        offset += character.size();
        if (character == QLatin1String("}")) {
            close = i;
            closeEnd = offset;
        }
    }
    if (open < 0 || close < 0 || close < open)
        return std::nullopt;
    return answer.mid(openOffset, closeEnd - openOffset);
}

} // namespace

std::optional<ScreenshotSearchQuery> ScreenshotSearchQuery::validating(const QString &text)
{
    // The limits apply to the trimmed text, and that is also what the query stores.
    const QString trimmed = UnicodeText::trimmedWhiteSpace(text);
    const qsizetype length = UnicodeText::characterCount(trimmed);
    if (length < kShortestQuery || length > kLongestQuery)
        return std::nullopt;
    if (UnicodeText::splitAtSpace(trimmed).size() > kMostWords)
        return std::nullopt;
    if (hasControlOrFormat(trimmed))
        return std::nullopt;
    if (addressOrOperator().containsMatch(UnicodeText::lowercased(trimmed)))
        return std::nullopt;
    return ScreenshotSearchQuery(trimmed);
}

ScreenshotSearchQuery::DecodeResult ScreenshotSearchQuery::decode(const QString &answer, bool removePeople)
{
    // Checked first, so an oversized answer is not split into characters or parsed.
    if (answer.toUtf8().size() > kLongestAnswerBytes)
        return Invalid::response;
    const auto braced = bracedText(answer);
    if (!braced)
        return Invalid::response;

    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(braced->toUtf8(), &error);
    // From here on a JSON problem is reported with a message, unlike an answer without braces.
    if (error.error != QJsonParseError::NoError)
        return DecodingError { error.errorString() };
    if (!document.isObject())
        return DecodingError { QStringLiteral("The answer is not an object.") };
    const QJsonValue query = document.object().value(QLatin1String("query"));
    if (query.isUndefined())
        return DecodingError { QStringLiteral("The answer has no \"query\".") };
    if (!query.isString())
        return DecodingError { QStringLiteral("The answer's \"query\" is not text.") };

    // The preamble has to go before the search for non-answers, whose list holds "main subject";
    // otherwise every answer with that lead-in would be refused.
    QString text = withoutPreamble(query.toString());
    if (removePeople)
        text = withoutPeople(text);
    const QString lower = UnicodeText::lowercased(text);
    for (const QString &phrase : nonAnswers()) {
        if (lower.contains(phrase))
            return Invalid::noSubject;
    }
    const QStringList characters = UnicodeText::characters(text);
    // A lone letter would fall below the two-character minimum, so "A" becomes "letter A".
    if (characters.size() == 1 && isLetter(characters.first()))
        text = QStringLiteral("letter ") + text;
    else
        text = shortened(text);
    // Removing people can leave nothing; the length check then answers Invalid::query.
    if (auto validated = validating(text))
        return *validated;
    return Invalid::query;
}

QUrl ScreenshotSearchQuery::url(ScreenshotSearchProvider provider) const
{
    // For the text "black & white" the query part becomes "q=black%20%26%20white".
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(ScreenshotSearchProviders::host(provider));
    url.setPath(ScreenshotSearchProviders::resultPath(provider));
    // Everything but the unreserved characters is escaped: a bare "+" would read as a space, and
    // "&", "=" and "#" would end the value.
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(m_text)), QUrl::StrictMode);
    return url;
}
