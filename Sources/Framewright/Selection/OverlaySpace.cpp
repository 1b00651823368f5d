/*
 * Converts by subtracting y from the height, which undoes itself when applied twice, so `toWidget`
 * simply calls `fromWidget`.
 */
#include "Framewright/Selection/OverlaySpace.h"

#include "FramewrightCore/Geometry/Rects.h"

namespace OverlaySpace {

QPointF fromWidget(const QPointF &widgetPoint, qreal height)
{
    return QPointF(widgetPoint.x(), height - widgetPoint.y());
}

QRectF fromWidget(const QRectF &widgetRect, qreal height)
{
    // Standardized first, as a rectangle dragged up or left can have negative sizes.
    return Rects::flippedY(Rects::standardized(widgetRect), height);
}

QPointF toWidget(const QPointF &overlayPoint, qreal height)
{
    return fromWidget(overlayPoint, height);
}

QRectF toWidget(const QRectF &overlayRect, qreal height)
{
    return fromWidget(overlayRect, height);
}

} // namespace OverlaySpace
