/*
 * Converts between overlay points and grid pixels with one scale for both axes. The vertical axis
 * is flipped through the view's height on the way in and on the way out.
 */
#include "Framewright/Selection/SnapSpace.h"

#include <cmath>

SnapSpace SnapSpace::of(const QSizeF &view, std::optional<int> gridWidth, qreal viewScale)
{
    qreal scale = viewScale;
    // A grid 1920 pixels wide over a view of 960 points gives a scale of 2.
    if (gridWidth && view.width() > 0)
        scale = *gridWidth / view.width();
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;
    return { scale, view };
}

PixelRect SnapSpace::pixels(const QRectF &rect) const
{
    const qreal h = view.height();
    // With height 100 and scale 2, y from 10 to 30 becomes rows 140 to 180: the upper edge gives
    // the smaller row.
    return { int(std::floor(scale * rect.left())), int(std::floor(scale * (h - (rect.y() + rect.height())))),
        int(std::ceil(scale * (rect.x() + rect.width()))), int(std::ceil(scale * (h - rect.y()))) };
}

QRectF SnapSpace::points(const PixelRect &rect) const
{
    return QRectF(rect.minX / scale, view.height() - rect.maxY / scale, rect.width() / scale, rect.height() / scale);
}

QPoint SnapSpace::pixel(const QPointF &point) const
{
    return QPoint(int(std::trunc(scale * point.x())), int(std::trunc(scale * (view.height() - point.y()))));
}

std::optional<QRectF> SnapSpace::objectRect(const std::optional<PixelRect> &found) const
{
    if (!found)
        return std::nullopt;
    const QRectF rect = points(*found);
    if (rect.width() >= view.width() * 0.9 && rect.height() >= view.height() * 0.9)
        return std::nullopt;
    return rect;
}
