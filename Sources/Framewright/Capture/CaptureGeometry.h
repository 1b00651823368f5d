#pragma once

#include "Platform/Screens/ScreenDescription.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// Where on the X screen a capture's points lie.
namespace CaptureGeometry {

// The device pixels, `pixels` big, that show `localRect` (the display's points, top-left origin):
// the corner rounded to the nearest pixel, the whole kept on the display.
QRect nativeSourceRect(const QRectF &localRect, const ScreenDescription &display, const QSize &pixels);

// A display's whole area in its own points, top-left origin.
QRectF localBounds(const ScreenDescription &display);

// Whether the display shows this root-coordinate point; the far edges belong to the neighbour.
bool showsNativePoint(const ScreenDescription &display, const QPointF &point);

// A window's frame in device pixels of the root window turned into Qt's desktop points, by the ratio
// of the display that shows the frame's centre (the first display when none does). `screens` is not empty.
QRectF logicalWindowFrame(const QList<ScreenDescription> &screens, const QRectF &nativeFrame);

} // namespace CaptureGeometry
