#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// User-perceived characters (extended grapheme clusters). Every rule that counts or cuts
// "characters" goes through here, so that an emoji sequence or a letter with its accents is never
// split or counted as several.
namespace Graphemes {

// The cluster boundaries of the text, from 0 to its length, both included.
QList<qsizetype> boundaries(QStringView text);

qsizetype count(QStringView text);

// The first / last n clusters (the whole text when it has fewer).
QString first(QStringView text, qsizetype n);
QString last(QStringView text, qsizetype n);

// The first / last cluster; empty for empty text.
QStringView firstCluster(QStringView text);
QStringView lastCluster(QStringView text);

} // namespace Graphemes

// Unicode scalar values (code points), for rules that test character properties.
namespace Scalars {

// Calls f(scalar, start, length) for each scalar in order; a lone surrogate comes as U+FFFD of length 1.
template<typename F> void forEach(QStringView text, F &&f)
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

// The first scalar; U+0000 for empty text.
char32_t first(QStringView text);

} // namespace Scalars
