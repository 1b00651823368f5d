#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>

#include <optional>
#include <utility>

// The arithmetic of the scrolling-capture panel and of automatic scrolling, as pure functions.
namespace ScrollingGeometry {

constexpr qreal panelGap = 16;
constexpr qreal panelInset = 12;

// Where the control panel goes (Qt desktop points, y down): level with the region's top edge right of
// it, else left of it, else centred below it, inside the visible frame of the region's screen. When
// even the place below would cover the region, the first other screen in `otherScreens` takes the
// panel in its centre; only when there is none may the panel cover the region (the capture then
// hides it for each grab).
QRectF panelFrame(
    const QRectF &region, const QSizeF &panel, const QRectF &visibleFrame, const QList<QRectF> &otherScreens = {});

// The band of the stitched image that the last frame shows, as fractions of its height from the top:
// nothing while the image is empty. Offsets above the first frame (negative) count from minOffset.
std::optional<std::pair<qreal, qreal>> viewportFraction(
    qint64 stitchedHeight, qint64 viewportOffset, qint64 minOffset, qint64 lastFrameHeight);

// How long a preview refresh waits: what is left of half a second since the last one, never less than 0.
qint64 previewDelayMs(qint64 msSinceLastPreview);

// Wheel notches for one automatic step over a region `regionHeight` pixels tall: one while the shift
// of a notch is unknown, else about a quarter of the region and never more than half of it (at least one).
int wheelNotches(qint64 regionHeight, std::optional<qreal> pixelsPerNotch);

} // namespace ScrollingGeometry
