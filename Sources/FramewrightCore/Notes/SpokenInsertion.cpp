#include "FramewrightCore/Notes/SpokenInsertion.h"

#include "FramewrightCore/Text/UnicodeText.h"

namespace {

bool isOneOf(QStringView character, QStringView set)
{
    return character.size() == 1 && set.contains(character.front());
}

// Whitespace of a character, newlines included, decided by its first scalar.
bool isWhitespace(QStringView character)
{
    return !character.isEmpty() && QChar::isSpace(UnicodeText::firstScalar(character));
}

bool isLetter(QStringView character)
{
    return !character.isEmpty() && QChar::isLetter(UnicodeText::firstScalar(character));
}

bool isApostrophe(QStringView character)
{
    return character == u"'" || character == u"\u2019";
}

// Upper case as a character: a single upper-case scalar, or a cluster that upper-casing leaves
// unchanged while lower-casing changes it.
bool isUppercase(QStringView character)
{
    const char32_t scalar = UnicodeText::firstScalar(character);
    const bool singleScalar = character.size() == (QChar::requiresSurrogates(scalar) ? 2 : 1);
    if (singleScalar && QChar::isUpper(scalar))
        return true;
    const QString text = character.toString();
    return text.toUpper() == text && text.toLower() != text;
}

} // namespace

bool SpokenInsertion::isOpening(QStringView character)
{
    return isOneOf(character, u"([{\"\u201C\u2018'");
}

bool SpokenInsertion::isClosing(QStringView character)
{
    return isOneOf(character, u",.;:!?)]}\u201D\u2019\u2026");
}

bool SpokenInsertion::isSentenceEnd(QStringView character)
{
    return isOneOf(character, u".!?\u2026");
}

SpokenInsertion::SpokenInsertion(QStringView before, QStringView after)
{
    const QStringView last = UnicodeText::lastCharacter(before);
    spaceBefore = !last.isEmpty() && !isWhitespace(last) && !isOpening(last);

    const QStringView first = UnicodeText::firstCharacter(after);
    spaceAfter = !first.isEmpty() && !isWhitespace(first) && !isClosing(first);

    qsizetype end = before.size();
    while (end > 0 && (before.at(end - 1) == u' ' || before.at(end - 1) == u'\t'))
        --end;
    const QStringView significant = UnicodeText::lastCharacter(before.left(end));
    if (significant.isEmpty())
        startsSentence = true;
    else if (UnicodeText::isLineBreak(UnicodeText::firstScalar(significant)))
        startsSentence = true;
    else
        startsSentence = isSentenceEnd(significant);
}

QString SpokenInsertion::text(QStringView spoken) const
{
    const QStringView words = spoken.trimmed();
    if (words.isEmpty())
        return QString();
    const QStringView first = UnicodeText::firstCharacter(words);
    const QStringView rest = words.mid(first.size());

    QString cased;
    if (startsSentence)
        cased = first.toString().toUpper() + rest.toString();
    else if (keepsCapital(words))
        cased = words.toString();
    else
        cased = first.toString().toLower() + rest.toString();

    const bool prefix = spaceBefore && !isClosing(first);
    return (prefix ? QStringLiteral(" ") : QString()) + cased + (spaceAfter ? QStringLiteral(" ") : QString());
}

bool SpokenInsertion::keepsCapital(QStringView words)
{
    const QList<qsizetype> bounds = UnicodeText::boundaries(words);
    QList<QStringView> run;
    for (qsizetype i = 1; i < bounds.size(); ++i) {
        const QStringView character = words.mid(bounds.at(i - 1), bounds.at(i) - bounds.at(i - 1));
        if (!isLetter(character) && !isApostrophe(character))
            break;
        run.append(character);
    }
    if (run.isEmpty())
        return false;
    if (run.first() == u"I" && (run.size() == 1 || isApostrophe(run.at(1))))
        return true;

    int letters = 0;
    for (const QStringView character : run) {
        if (!isLetter(character))
            continue;
        if (!isUppercase(character))
            return false;
        ++letters;
    }
    return letters >= 2;
}
