#include "Framewright/Selection/OverlaySpace.h"

#include "FramewrightCore/Geometry/Rects.h"

namespace OverlaySpace {

QPointF fromWidget(const QPointF &widgetPoint, qreal height)
{
    return QPointF(widgetPoint.x(), height - widgetPoint.y());
}

QRectF fromWidget(const QRectF &widgetRect, qreal height)
{
    const QRectF r = Rects::standardized(widgetRect);
    return QRectF(r.x(), height - (r.y() + r.height()), r.width(), r.height());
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
