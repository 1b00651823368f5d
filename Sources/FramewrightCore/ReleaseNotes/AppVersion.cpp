/*
 * Splits both versions into numbers and lets the first differing pair decide.
 */
#include "FramewrightCore/ReleaseNotes/AppVersion.h"

#include "FramewrightCore/ReleaseNotes/DecimalInteger.h"

#include <QList>

#include <algorithm>

namespace {

QList<qint64> numbers(const QString &version)
{
    QList<qint64> result;
    // Empty parts are dropped, so "1..2" reads as "1.2"; a part such as "3b" counts as 0 as a
    // whole.
    for (const QStringView part : QStringView(version).split(u'.', Qt::SkipEmptyParts))
        result.append(decimalInteger(part).value_or(0));
    return result;
}

} // namespace

namespace AppVersion {

std::strong_ordering compare(const QString &a, const QString &b)
{
    const QList<qint64> left = numbers(a);
    const QList<qint64> right = numbers(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        // The shorter list is padded with zeros, which makes "1.2" equal to "1.2.0".
        const qint64 x = left.value(i, 0);
        const qint64 y = right.value(i, 0);
        if (x != y)
            return x <=> y;
    }
    return std::strong_ordering::equal;
}

} // namespace AppVersion
