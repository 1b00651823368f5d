/*
 * Builds the label's strings and its rectangle from the values passed in, keeping no state between
 * calls.
 */
#include "Framewright/Selection/WindowPickTexts.h"

#include <algorithm>
#include <cmath>

namespace WindowPickTexts {

namespace {

const QString times = QStringLiteral(" \u00D7 ");
const QString dot = QStringLiteral(" \u00B7 ");

} // namespace

QString sizeText(const QSizeF &size)
{
    return QString::number(qint64(std::round(size.width()))) + times
        + QString::number(qint64(std::round(size.height())));
}

QString windowDetail(const QString &title, const QSizeF &size)
{
    return title.isEmpty() ? sizeText(size) : title + dot + sizeText(size);
}

QString screenDetail(const QString &screenName, const QSizeF &size)
{
    // A width of 1439.6 reads 1439 here, while sizeText would give 1440.
    return screenName + dot + QString::number(qint64(std::trunc(size.width()))) + times
        + QString::number(qint64(std::trunc(size.height())));
}

QString appName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Window") : name;
}

QRectF labelFrame(const QSizeF &fitting, const QRectF &highlight)
{
    // For a highlight 300 wide the limit is 276, so a label asking for 400 gets 276 and one asking
    // for 120 keeps 120. A highlight 100 wide still allows 160, so the label may then reach past
    // its sides.
    const qreal width = std::min(fitting.width(), std::max<qreal>(160, highlight.width() - 24));
    return QRectF(
        highlight.center().x() - width / 2, highlight.center().y() - fitting.height() / 2, width, fitting.height());
}

} // namespace WindowPickTexts
