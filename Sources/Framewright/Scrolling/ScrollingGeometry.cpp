/*
 * Works out panel placement, preview fractions, delays and wheel steps from plain numbers. The
 * functions keep no state and do not call one another, so no order of calls matters. Out-of-range
 * results are clamped.
 */
#include "Framewright/Scrolling/ScrollingGeometry.h"

#include <algorithm>
#include <cmath>

namespace ScrollingGeometry {

QRectF panelFrame(
    const QRectF &region, const QSizeF &panel, const QRectF &visibleFrame, const QList<QRectF> &otherScreens)
{
    const qreal w = panel.width();
    const qreal h = panel.height();
    const QRectF &v = visibleFrame;
    const qreal vRight = v.x() + v.width();
    const qreal vBottom = v.y() + v.height();
    const qreal rRight = region.x() + region.width();
    const qreal rBottom = region.y() + region.height();
    // The outer max wins, so a panel taller than the visible frame keeps its top edge in view and
    // runs over at the bottom.
    const qreal top = std::max(v.y(), std::min(region.y(), vBottom - h));
    if (rRight + panelGap + w <= vRight)
        return QRectF(rRight + panelGap, top, w, h);
    if (region.x() - panelGap - w >= v.x())
        return QRectF(region.x() - panelGap - w, top, w, h);
    // The upper bound wins when the two conflict.
    const qreal x = std::min(std::max(region.center().x() - w / 2, v.x() + panelInset), vRight - w - panelInset);
    // Near the bottom of the screen this pulls the panel up over the region, hence the overlap
    // test below.
    const qreal y = std::min(rBottom + panelGap, vBottom - panelInset - h);
    const QRectF below(x, y, w, h);
    if (!below.intersects(region))
        return below;
    for (const QRectF &other : otherScreens) {
        const QRectF there(std::round(other.center().x() - w / 2), std::round(other.center().y() - h / 2), w, h);
        if (!there.intersects(region))
            return there;
    }
    return below;
}

std::optional<std::pair<qreal, qreal>> viewportFraction(
    qint64 stitchedHeight, qint64 viewportOffset, qint64 minOffset, qint64 lastFrameHeight)
{
    if (stitchedHeight < 1)
        return std::nullopt;
    const qreal height = qreal(stitchedHeight);
    // Height 4000, offset -200, minOffset -500 and an 800-pixel frame give 300 / 4000 = 0.075 here
    // and 0.275 as the end.
    const qreal start = std::clamp(qreal(viewportOffset - minOffset) / height, 0.0, 1.0);
    const qreal end = std::max(std::min(start + qreal(lastFrameHeight) / height, 1.0), start);
    return std::pair(start, end);
}

qint64 previewDelayMs(qint64 msSinceLastPreview)
{
    return std::max<qint64>(500 - msSinceLastPreview, 0);
}

int wheelNotches(qint64 regionHeight, std::optional<qreal> pixelsPerNotch)
{
    if (!pixelsPerNotch || *pixelsPerNotch <= 0 || regionHeight < 1)
        return 1;
    const qreal quarter = 0.25 * qreal(regionHeight) / *pixelsPerNotch;
    const qreal half = 0.5 * qreal(regionHeight) / *pixelsPerNotch;
    // The max keeps the clamp's bounds in order when half a region is under one notch. At 800
    // pixels and 120 per notch, 1.67 rounds to 2, under the limit of 3.
    const int most = std::max(1, int(std::floor(half)));
    return std::clamp(int(std::lround(quarter)), 1, most);
}

} // namespace ScrollingGeometry
