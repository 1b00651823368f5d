/*
 * Converts points and rectangles between Qt's desktop, the model's space, the window list and
 * device pixels. The first three differ by the primary screen's position, the model also by the
 * direction of y; the from functions undo the to functions. Device pixels are scaled per screen
 * instead, measured from that screen's corner.
 */
#include "Platform/Screens/GlobalCoordinates.h"

#include "FramewrightCore/Geometry/Rects.h"

namespace GlobalCoordinates {

namespace {
// Per axis ratio of a screen's device pixels to its points; 1 for an empty screen.
QPointF ratio(const ScreenScaling &screen)
{
    const qreal rx = screen.logical.width() > 0 ? screen.native.width() / screen.logical.width() : 1.0;
    const qreal ry = screen.logical.height() > 0 ? screen.native.height() / screen.logical.height() : 1.0;
    return { rx, ry };
}
} // namespace

QRectF toModel(const QRectF &qtRect, const QRectF &primary)
{
    return Rects::flippedY(qtRect.normalized(), primary.y() + primary.height()).translated(-primary.x(), 0);
}

QRectF fromModel(const QRectF &modelRect, const QRectF &primary)
{
    return Rects::flippedY(modelRect.normalized(), primary.y() + primary.height()).translated(primary.x(), 0);
}

QPointF toModel(const QPointF &qtPoint, const QRectF &primary)
{
    // With the primary at (0, 0), 1080 high, Qt's y 100 becomes 980; a screen above the primary
    // gets y beyond 1080.
    return QPointF(qtPoint.x() - primary.x(), (primary.y() + primary.height()) - qtPoint.y());
}

QPointF fromModel(const QPointF &modelPoint, const QRectF &primary)
{
    return QPointF(modelPoint.x() + primary.x(), (primary.y() + primary.height()) - modelPoint.y());
}

QRectF toWindowList(const QRectF &qtRect, const QRectF &primary)
{
    return qtRect.normalized().translated(-primary.topLeft());
}

QRectF fromWindowList(const QRectF &windowListRect, const QRectF &primary)
{
    return windowListRect.normalized().translated(primary.topLeft());
}

QRectF nativeToLogical(const QRectF &native, const ScreenScaling &screen)
{
    const QPointF k = ratio(screen);
    const QRectF r = native.normalized();
    // With both corners at x 1920 and a ratio of 2, native x 2120 becomes 1920 + 200 / 2 = 2020.
    return QRectF(screen.logical.x() + (r.x() - screen.native.x()) / k.x(),
        screen.logical.y() + (r.y() - screen.native.y()) / k.y(), r.width() / k.x(), r.height() / k.y());
}

QRectF logicalToNative(const QRectF &logical, const ScreenScaling &screen)
{
    const QPointF k = ratio(screen);
    const QRectF r = logical.normalized();
    return QRectF(screen.native.x() + (r.x() - screen.logical.x()) * k.x(),
        screen.native.y() + (r.y() - screen.logical.y()) * k.y(), r.width() * k.x(), r.height() * k.y());
}

} // namespace GlobalCoordinates
