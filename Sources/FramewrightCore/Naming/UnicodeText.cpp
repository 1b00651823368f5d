#include "FramewrightCore/Naming/UnicodeText.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

QList<qsizetype> boundaries(QStringView text)
{
    QList<qsizetype> result { 0 };
    if (text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary())
        result.append(position);
    if (result.last() != text.size())
        result.append(text.size());
    return result;
}

qsizetype count(QStringView text)
{
    return boundaries(text).size() - 1;
}

QString first(QStringView text, qsizetype n)
{
    const QList<qsizetype> bounds = boundaries(text);
    if (n <= 0)
        return QString();
    if (n >= bounds.size() - 1)
        return text.toString();
    return text.left(bounds.at(n)).toString();
}

QString last(QStringView text, qsizetype n)
{
    const QList<qsizetype> bounds = boundaries(text);
    const qsizetype clusters = bounds.size() - 1;
    if (n <= 0)
        return QString();
    if (n >= clusters)
        return text.toString();
    return text.mid(bounds.at(clusters - n)).toString();
}

QStringView firstCluster(QStringView text)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : text.size());
}

QStringView lastCluster(QStringView text)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return text.mid(start >= 0 ? start : 0);
}

} // namespace Graphemes

namespace Scalars {

char32_t first(QStringView text)
{
    char32_t result = 0;
    bool done = false;
    forEach(text.left(2), [&](char32_t scalar, qsizetype, qsizetype) {
        if (!done)
            result = scalar;
        done = true;
    });
    return result;
}

} // namespace Scalars
