#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

// The Unicode rules the program's texts are written in terms of, through ICU. Every rule that counts
// or cuts "characters" means user-perceived characters (extended grapheme clusters), so that an emoji
// sequence or a letter with its accents is never split or counted as several; rules that test
// character properties work on scalar values (code points).
namespace UnicodeText {

// Characters (grapheme clusters).

// The character boundaries of the text, from 0 to its length, both included.
QList<qsizetype> boundaries(QStringView text);
QStringList characters(QStringView text);
qsizetype characterCount(QStringView text);
// The first / last n characters (the whole text when it has fewer).
QString firstCharacters(QStringView text, qsizetype n);
QString lastCharacters(QStringView text, qsizetype n);
// The first / last character; empty for empty text.
QStringView firstCharacter(QStringView text);
QStringView lastCharacter(QStringView text);

// Scalar values.

// Calls f(scalar, start, length) for each scalar in order; a lone surrogate comes as U+FFFD of length 1.
template<typename F> void forEachScalar(QStringView text, F &&f)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1)), i, qsizetype(2));
            i += 2;
        } else {
            f(c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode()), i, qsizetype(1));
            ++i;
        }
    }
}
qsizetype scalarCount(QStringView text);
// The first scalar; U+0000 for empty text.
char32_t firstScalar(QStringView text);
// Whether the scalar ends a line: LF, VT, FF, CR, NEL, LINE SEPARATOR or PARAGRAPH SEPARATOR.
bool isLineBreak(char32_t scalar);

// Splits at code points with the White_Space property, empty pieces dropped.
QStringList splitAtWhiteSpace(QStringView text);
// Splits at the space character U+0020 only, empty pieces dropped.
QStringList splitAtSpace(QStringView text);
// Trims White_Space code points from both ends.
QString trimmedWhiteSpace(QStringView text);

// Locale-independent full case mapping.
QString lowercased(QStringView text);
QString uppercased(QStringView text);

// A compiled ICU regular expression; immutable and shareable between threads.
class Regex
{
public:
    // caseInsensitive adds ICU's case-insensitive flag to whatever the pattern says itself.
    explicit Regex(const QString &pattern, bool caseInsensitive = false);
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    bool isValid() const { return m_compiled != nullptr; }
    bool containsMatch(const QString &text) const;
    // The end (in UTF-16 units) of a match that begins at the start of the text, if any.
    std::optional<qsizetype> matchAtStart(const QString &text) const;
    QString replaceAll(const QString &text, const QString &replacement) const;
    // Every match from the start, each search beginning where the previous match ended.
    QStringList matches(const QString &text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

} // namespace UnicodeText
