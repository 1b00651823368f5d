#pragma once

#include <QPointF>
#include <QRectF>

// The one place where Qt's desktop coordinates meet the model's.
//
// Qt (and X11) place screens on a desktop with the origin at the top-left and y growing downwards, in
// device-independent pixels. The model's global space is in points (the same unit) with the origin at the
// lower-left corner of the primary display and y growing upwards. The window list of the model uses a
// third arrangement: origin at the top-left corner of the primary display, y downwards.
//
// X11 itself works in device pixels. Qt keeps each screen's top-left corner at its device-pixel position
// and divides only the size by the screen's device pixel ratio, so within one screen a device pixel maps
// to a point by that screen's ratio, measured from the screen's corner.
namespace GlobalCoordinates {

// `primary` is the primary screen's geometry in Qt coordinates throughout.
QRectF toModel(const QRectF &qtRect, const QRectF &primary);
QRectF fromModel(const QRectF &modelRect, const QRectF &primary);
QPointF toModel(const QPointF &qtPoint, const QRectF &primary);
QPointF fromModel(const QPointF &modelPoint, const QRectF &primary);

QRectF toWindowList(const QRectF &qtRect, const QRectF &primary);
QRectF fromWindowList(const QRectF &windowListRect, const QRectF &primary);

// One screen as Qt sees it (`logical`, points) and as X11 does (`native`, device pixels).
struct ScreenScaling
{
    QRectF logical;
    QRectF native;
};

QRectF nativeToLogical(const QRectF &native, const ScreenScaling &screen);
QRectF logicalToNative(const QRectF &logical, const ScreenScaling &screen);

} // namespace GlobalCoordinates
