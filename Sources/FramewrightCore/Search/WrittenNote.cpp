/*
 * Parses the model's JSON answer and passes its two parts through repair, refusal and merging
 * until one short note is left. Each part is first cut back where the length limit may have
 * truncated it, then tidied and tested: a refused "what" means no note at all, while a refused
 * "detail" is merely dropped. The surviving parts are compared as sets of words so that neither
 * repeats the other, then joined, held to the word limit and capitalised. The word lists hold
 * lower-case entries, so text must be lower-cased before it is looked up.
 */
#include "FramewrightCore/Search/WrittenNote.h"

#include "FramewrightCore/Text/UnicodeText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <unicode/uchar.h>

namespace {

const QSet<QString> &hanging()
{
    static const QSet<QString> words { QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("the"),
        QStringLiteral("of"), QStringLiteral("for"), QStringLiteral("to"), QStringLiteral("with"),
        QStringLiteral("from"), QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("in"), QStringLiteral("on"),
        QStringLiteral("at"), QStringLiteral("by"), QStringLiteral("set"), QStringLiteral("is") };
    return words;
}

// At least one of these must occur before a text can count as describing nothing by its words.
const QSet<QString> &nothingWords()
{
    static const QSet<QString> words { QStringLiteral("blank"), QStringLiteral("empty"), QStringLiteral("plain"),
        QStringLiteral("solid"), QStringLiteral("gradient"), QStringLiteral("noise"), QStringLiteral("static"),
        QStringLiteral("abstract") };
    return words;
}

// Words that add no subject to the ones above, but do not condemn a text by themselves: "red
// screen" is kept.
const QSet<QString> &emptyWords()
{
    static const QSet<QString> words { QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("the"),
        QStringLiteral("of"), QStringLiteral("with"), QStringLiteral("and"), QStringLiteral("image"),
        QStringLiteral("picture"), QStringLiteral("photo"), QStringLiteral("screenshot"), QStringLiteral("page"),
        QStringLiteral("screen"), QStringLiteral("document"), QStringLiteral("background"), QStringLiteral("pattern"),
        QStringLiteral("texture"), QStringLiteral("canvas"), QStringLiteral("area"), QStringLiteral("colour"),
        QStringLiteral("color"), QStringLiteral("colours"), QStringLiteral("colors"), QStringLiteral("colourful"),
        QStringLiteral("colorful"), QStringLiteral("white"), QStringLiteral("black"), QStringLiteral("grey"),
        QStringLiteral("gray"), QStringLiteral("red"), QStringLiteral("orange"), QStringLiteral("yellow"),
        QStringLiteral("green"), QStringLiteral("blue"), QStringLiteral("purple"), QStringLiteral("pink"),
        QStringLiteral("brown") };
    return words;
}

const QStringList &nothingPrefixes()
{
    static const QStringList prefixes { QStringLiteral("no visible"), QStringLiteral("no recognisable"),
        QStringLiteral("no recognizable") };
    return prefixes;
}

// Matched without regard to case. "PIN 1234" matches because a digit follows, while "pin board"
// does not.
const UnicodeText::Regex &privacy()
{
    static const UnicodeText::Regex regex(
        QStringLiteral("(://)|(\\S+@\\S+\\.\\S+)|\\b(sk|pk)[-_]\\w+|\\bcvv\\b|\\bpassword is\\b|\\bpin\\b\\s*\\d"),
        true);
    return regex;
}

// Spaces and hyphens may stand inside a run, so a number written in groups is found as one match;
// a run needs at least two digits.
const UnicodeText::Regex &digitRun()
{
    static const UnicodeText::Regex regex(QStringLiteral("\\d[\\d \\-]*\\d"));
    return regex;
}

QString joinedWords(const QStringList &words)
{
    return words.join(QLatin1Char(' '));
}

// Single spaces between words, and none of " ,.;:-" at either end.
QString tidy(const QString &text)
{
    const QString joined = joinedWords(UnicodeText::splitAtWhiteSpace(text));
    static const QString marks = QStringLiteral(" ,.;:-");
    qsizetype first = 0;
    qsizetype last = joined.size();
    while (first < last && marks.contains(joined[first]))
        ++first;
    while (last > first && marks.contains(joined[last - 1]))
        --last;
    return joined.mid(first, last - first);
}

// A part at its length limit may have been cut off mid-word: it ends at its last comma, or loses its
// last word and any words that cannot end a phrase.
QString whole(const QString &text, int limit)
{
    // The test starts one character below the limit: a "what" of 46 code points is left alone, one
    // of 47 is treated as cut off.
    if (UnicodeText::scalarCount(text) < limit - 1)
        return text;
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    if (comma >= 0)
        return text.left(comma);
    QStringList words = UnicodeText::splitAtWhiteSpace(text);
    // A single word may itself be the cut one, so nothing of it can be kept.
    if (words.size() < 2)
        return QString();
    words.removeLast();
    // After a cut such as "keyboard with the bl", dropping "bl" leaves "the" and "with" dangling;
    // both go and "keyboard" remains.
    while (!words.isEmpty() && hanging().contains(UnicodeText::lowercased(words.last())))
        words.removeLast();
    return joinedWords(words);
}

// Collects the distinct runs of ASCII letters and digits in lower case, so order, punctuation and
// repetition do not affect the comparisons.
QSet<QString> words(const QString &text)
{
    QSet<QString> result;
    QString word;
    for (const QChar c : UnicodeText::lowercased(text)) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')) {
            word.append(c);
        } else if (!word.isEmpty()) {
            result.insert(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        result.insert(word);
    return result;
}

bool describesNothing(const QString &text)
{
    const QString lower = UnicodeText::lowercased(text);
    for (const QString &prefix : nothingPrefixes()) {
        if (lower.startsWith(prefix))
            return true;
    }
    const QSet<QString> found = words(lower);
    if (!found.intersects(nothingWords()))
        return false;
    // One word outside both lists is a subject: "solid blue background" describes nothing, "solid
    // oak table" does not.
    for (const QString &word : found) {
        if (!nothingWords().contains(word) && !emptyWords().contains(word))
            return false;
    }
    return true;
}

bool isLatin(const QString &text)
{
    for (const uint scalar : text.toUcs4()) {
        // Digits, punctuation and other signs that are not alphabetic belong to no script here and
        // pass.
        if (!u_hasBinaryProperty(UChar32(scalar), UCHAR_ALPHABETIC))
            continue;
        char name[256];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_charName(UChar32(scalar), U_UNICODE_CHAR_NAME, name, sizeof(name), &status);
        // The script is read from the character's Unicode name: "é" is a LATIN SMALL LETTER and
        // passes, while a single Cyrillic letter refuses the whole text.
        if (U_FAILURE(status) || length <= 0 || !QByteArrayView(name, length).contains("LATIN"))
            return false;
    }
    return true;
}

bool isPrivate(const QString &text)
{
    if (privacy().containsMatch(text))
        return true;
    for (const QString &run : digitRun().matches(text)) {
        int digits = 0;
        for (const uint scalar : run.toUcs4()) {
            if (u_isdigit(UChar32(scalar)))
                ++digits;
        }
        // Only digits count, not the separators: "10 000" has five and passes, "555-0199" has
        // seven and is private.
        if (digits > 5)
            return true;
    }
    return false;
}

QString withFirstCharacterUppercased(const QString &text)
{
    const QStringList characters = UnicodeText::characters(text);
    if (characters.isEmpty())
        return text;
    // The whole first character is replaced, combining marks included, and the rest keeps its
    // case.
    return UnicodeText::uppercased(characters.first()) + text.mid(characters.first().size());
}

} // namespace

namespace WrittenNote {

std::optional<QString> text(const QString &answer)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue whatValue = object.value(QLatin1String("what"));
    const QJsonValue detailValue = object.value(QLatin1String("detail"));
    if (!whatValue.isString())
        return std::nullopt;
    // A missing or null detail is accepted and becomes an empty string below; any other type
    // refuses the answer.
    if (!detailValue.isUndefined() && !detailValue.isNull() && !detailValue.isString())
        return std::nullopt;

    // The cut must come before tidying, because the limit applies to the length the model wrote,
    // and tidying can shorten it.
    QString what = tidy(whole(whatValue.toString(), whatLimit));
    QString detail = tidy(whole(detailValue.toString(), detailLimit));
    if (what.isEmpty() || describesNothing(what) || !isLatin(what) || isPrivate(what))
        return std::nullopt;
    if (!isLatin(detail) || isPrivate(detail) || describesNothing(detail))
        detail.clear();

    const QSet<QString> whatWords = words(what);
    const QSet<QString> detailWords = words(detail);
    // Every set contains the empty set, so without this test a detail with no ASCII letters or
    // digits would be dropped as a repetition.
    if (!detailWords.isEmpty()) {
        if (whatWords.contains(detailWords)) {
            detail.clear();
        } else if (detailWords.contains(whatWords)) {
            // The detail says everything "what" does and more: "Invoice" with "Invoice for March"
            // becomes "Invoice for March".
            what = detail;
            detail.clear();
        }
    }
    const QString joined = detail.isEmpty() ? what : what + QStringLiteral(", ") + detail;
    // Tidied again because the cut may fall right after the joining comma, which would otherwise
    // end the note.
    const QString limited = tidy(joinedWords(UnicodeText::splitAtWhiteSpace(joined).mid(0, wordLimit)));
    return withFirstCharacterUppercased(limited);
}

} // namespace WrittenNote
