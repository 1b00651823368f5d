/*
 * Converts between a display's logical points and the device pixels of the X root window, with the
 * scale taken from the display's two rectangles.
 */
#include "Framewright/Capture/CaptureGeometry.h"

#include "Platform/Screens/GlobalCoordinates.h"

#include <algorithm>
#include <cmath>

namespace CaptureGeometry {

QRect nativeSourceRect(const QRectF &localRect, const ScreenDescription &display, const QSize &pixels)
{
    const GlobalCoordinates::ScreenScaling scaling { QRectF(display.geometry), QRectF(display.nativeGeometry) };
    // Only the corner is converted, so rounding cannot alter the size the caller asked for.
    const QRectF logical(QPointF(display.geometry.topLeft()) + localRect.topLeft(), QSizeF(0, 0));
    const QPointF corner = GlobalCoordinates::logicalToNative(logical, scaling).topLeft();
    const QRect native = display.nativeGeometry;
    int x = int(std::round(corner.x()));
    int y = int(std::round(corner.y()));
    // On a display from 0, 1920 wide, a picture 100 wide at x 1850 moves back to 1820. The lower
    // bound is applied last, so a picture larger than the display starts at its left or top edge.
    x = std::max(native.left(), std::min(x, native.left() + native.width() - pixels.width()));
    y = std::max(native.top(), std::min(y, native.top() + native.height() - pixels.height()));
    return QRect(QPoint(x, y), pixels);
}

QRectF localBounds(const ScreenDescription &display)
{
    return QRectF(0, 0, display.geometry.width(), display.geometry.height());
}

bool showsNativePoint(const ScreenDescription &display, const QPointF &point)
{
    const QRect n = display.nativeGeometry;
    return point.x() >= n.x() && point.x() < n.x() + n.width() && point.y() >= n.y() && point.y() < n.y() + n.height();
}

QRectF logicalWindowFrame(const QList<ScreenDescription> &screens, const QRectF &nativeFrame)
{
    const QPointF centre = nativeFrame.center();
    // The fallback when no display holds the centre. One display's ratio serves the whole frame,
    // even if it reaches onto a neighbour.
    const ScreenDescription *screen = &screens.first();
    for (const ScreenDescription &s : screens) {
        if (showsNativePoint(s, centre)) {
            screen = &s;
            break;
        }
    }
    return GlobalCoordinates::nativeToLogical(
        nativeFrame, { QRectF(screen->geometry), QRectF(screen->nativeGeometry) });
}

} // namespace CaptureGeometry
