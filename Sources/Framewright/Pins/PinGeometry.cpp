/*
 * Computes where a pin opens and how it changes under an edge drag or a zoom. Both gestures work
 * out a proposed width, pass it through limitedSize(), and only then place the frame from the size
 * that was allowed. Height follows from width and aspect, so the proportions hold up to the final
 * rounding.
 */
#include "Framewright/Pins/PinGeometry.h"

#include <algorithm>
#include <cmath>

namespace PinGeometry {

double aspect(const QSize &pixels)
{
    return double(pixels.width()) / double(std::max(pixels.height(), 1));
}

QRect startFrame(const QSize &pixels, qreal devicePixelRatio, const QRect &available, int openPins)
{
    const qreal scale = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const qreal pointWidth = std::max<qreal>(pixels.width() / scale, 1);
    const qreal pointHeight = std::max<qreal>(pixels.height() / scale, 1);
    // The smallest factor wins, and 1.0 prevents enlarging. An image of 1920 by 1080 at ratio 1 on
    // an area of 1920 by 1040 gives 0.6 and about 0.578, so the pin opens at 1109 by 624.
    const qreal f = std::min({ 1.0, 0.6 * available.width() / pointWidth, 0.6 * available.height() / pointHeight });
    const qreal w = std::round(pointWidth * f);
    const qreal h = std::round(pointHeight * f);
    // With 7 pins open the offset is 168; with 8 it is back to 0.
    const int offset = cascadeStep * (std::max(openPins, 0) % cascadeLength);
    // Floating point keeps the true centre: 960 for a width of 1920, where QRect::center() gives
    // 959.
    const QRectF area(available);
    return rounded(area.center().x() - w / 2 + offset, area.center().y() - h / 2 + offset, w, h);
}

QSizeF limitedSize(qreal proposedWidth, double aspect, const QSizeF &available)
{
    const double a = aspect > 0 ? aspect : 1;
    // 48 * a is the width at which the height is 48. Aspect 2 gives a minimum of 96 by 48, aspect
    // 0.5 one of 80 by 160.
    const qreal minimum = std::max(80.0, 48.0 * a);
    const qreal maximum = std::min(available.width(), available.height() * a);
    // The minimum first, so the available area wins where the two conflict.
    const qreal w = std::min(maximum, std::max(minimum, proposedWidth));
    return QSizeF(w, w / a);
}

QRect rounded(qreal x, qreal y, qreal width, qreal height)
{
    return QRect(int(std::round(x)), int(std::round(y)), int(std::round(width)), int(std::round(height)));
}

// A point exactly 6 from an edge is outside the band, matching the strict comparisons in
// resized(). A point beyond the view counts as inside it.
bool inEdgeBand(const QPointF &p, const QSizeF &size)
{
    return !(p.x() >= edgeBand && p.x() <= size.width() - edgeBand && p.y() >= edgeBand
        && p.y() <= size.height() - edgeBand);
}

// Expects a press in the edge band. Dragging the left edge of a 200 by 100 pin by -20 proposes 220
// by 110: x moves by -20, so the right edge stays, and y by -5, so the pin stays centred
// vertically.
QRect resized(const QRect &start, const QPointF &press, const QPointF &delta, double aspect, const QSizeF &available)
{
    const qreal w0 = start.width();
    const qreal h0 = start.height();
    const bool left = press.x() < edgeBand;
    const bool right = press.x() > w0 - edgeBand;
    const bool top = press.y() < edgeBand;
    const bool bottom = press.y() > h0 - edgeBand;
    qreal proposed = w0;
    qreal anchorX = 0;
    if (left) {
        proposed = w0 - delta.x();
        anchorX = 1;
    } else if (right) {
        proposed = w0 + delta.x();
    } else {
        // A drag of the top or bottom edge gives a height, turned into a width because
        // limitedSize() takes one.
        const qreal height = top ? h0 - delta.y() : h0 + delta.y();
        proposed = height * aspect;
        anchorX = 0.5;
    }
    // The edge opposite the one pressed stays; a side press keeps the pin centred vertically.
    const qreal anchorY = top ? 1 : bottom ? 0 : 0.5;
    // Limited before placing, so a drag past the smallest size does not push the opposite edge
    // along.
    const QSizeF size = limitedSize(proposed, aspect, available);
    return rounded(start.x() + anchorX * (w0 - size.width()), start.y() + anchorY * (h0 - size.height()), size.width(),
        size.height());
}

QRect zoomed(
    const QRect &frame, double delta, bool precise, const QPointF &pointer, double aspect, const QSizeF &available)
{
    const double k = precise ? 0.01 : 0.1;
    const qreal w0 = frame.width();
    const qreal h0 = frame.height();
    const QSizeF size = limitedSize((1 + delta * k) * w0, aspect, available);
    // The pointer's share of the frame is kept. With x 100, width 200 and the pointer at 150, the
    // share is 0.25; one notch up gives width 220 and x 95, and 95 + 0.25 * 220 is 150 again.
    const qreal fx = w0 > 0 ? (pointer.x() - frame.x()) / w0 : 0.5;
    const qreal fy = h0 > 0 ? (pointer.y() - frame.y()) / h0 : 0.5;
    return rounded(
        frame.x() + fx * (w0 - size.width()), frame.y() + fy * (h0 - size.height()), size.width(), size.height());
}

} // namespace PinGeometry
