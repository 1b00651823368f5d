/*
 * Works out the preview in two stages: size() fits the medium to the screen, then either frame()
 * places that size and passes it through keptOnScreen(). mediaRect() places the medium inside the
 * finished box, which can have other proportions.
 */
#include "FramewrightCore/Layout/CapturePreviewLayout.h"

#include <algorithm>
#include <cmath>

namespace CapturePreviewLayout {

QSizeF size(const QSizeF &medium, const QRectF &screen)
{
    double width = medium.width(), height = medium.height();
    // Written as a negation so that NaN lands here too. A screen 1600 wide gives 800 by 500.
    if (!(width > 0 && height > 0)) {
        width = screen.width() / 2;
        height = width * 10 / 16;
    }
    const double scale = std::min({ 1.0, screen.width() * share / width, screen.height() * share / height });
    // The minimum applies to each side separately. On a 1000 by 1000 screen, a medium of 2000 by
    // 20 scales by 0.35 to 700 by 7 and becomes 700 by 80.
    return QSizeF(std::max(smallest, std::round(width * scale)), std::max(smallest, std::round(height * scale)));
}

QRectF mediaRect(const QSizeF &medium, const QSizeF &box)
{
    if (medium.width() <= 0 || medium.height() <= 0)
        return QRectF(QPointF(0, 0), box);
    const double scale = std::min({ 1.0, box.width() / medium.width(), box.height() / medium.height() });
    const double width = std::round(medium.width() * scale), height = std::round(medium.height() * scale);
    return QRectF(std::round((box.width() - width) / 2), std::round((box.height() - height) / 2), width, height);
}

QRectF frame(const QSizeF &size, const QRectF &beside, QuickAccessEdge edge, const QRectF &screen)
{
    const double x = edge == QuickAccessEdge::right ? beside.left() - gap - size.width() : beside.right() + gap;
    const double y = beside.center().y() - size.height() / 2;
    return keptOnScreen(QRectF(QPointF(x, y), size), screen);
}

QRectF frame(const QSizeF &size, const QRectF &centredOn, const QRectF &screen)
{
    const QPointF centre = centredOn.center();
    return keptOnScreen(QRectF(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size), screen);
}

namespace {

double keptWithin(double position, double length, double allowedMin, double allowedLength)
{
    if (allowedLength <= length)
        return allowedMin;
    // With a margin of 12 on a screen 1000 long, a frame 200 long may start between 12 and 788, so
    // 900 becomes 788.
    return std::min(allowedMin + allowedLength - length, std::max(position, allowedMin));
}

} // namespace

QRectF keptOnScreen(const QRectF &frame, const QRectF &screen)
{
    // Not standardised: a screen smaller than both margins leaves no room, and the frame sits at its
    // near edge.
    const double allowedX = screen.left() + margin, allowedWidth = screen.width() - 2 * margin;
    const double allowedY = screen.top() + margin, allowedHeight = screen.height() - 2 * margin;
    return QRectF(keptWithin(frame.left(), frame.width(), allowedX, allowedWidth),
        keptWithin(frame.top(), frame.height(), allowedY, allowedHeight), frame.width(), frame.height());
}

} // namespace CapturePreviewLayout
