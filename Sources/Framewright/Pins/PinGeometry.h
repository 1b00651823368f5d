#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// The geometry of a pin, in Qt's desktop coordinates (points, y downward). Pure functions, so that a
// gesture is recomputed from its start at every step and rounding never accumulates.
namespace PinGeometry {

// The band along the edges that resizes instead of moving.
inline constexpr qreal edgeBand = 6;
// Each further open pin opens this much right of and below the one before; the ninth starts over.
inline constexpr int cascadeStep = 24;
inline constexpr int cascadeLength = 8;

// Pixel width over pixel height, the height counted as at least 1.
double aspect(const QSize &pixels);

// Where a new pin opens on a screen's available area: at the image's point size, never larger than
// 0.6 of the area in either direction, centred and cascaded by the pins already open.
QRect startFrame(const QSize &pixels, qreal devicePixelRatio, const QRect &available, int openPins);

// The size for a proposed width: at least 80 wide and 48 high, at most the available area.
QSizeF limitedSize(qreal proposedWidth, double aspect, const QSizeF &available);

// A frame from an unrounded origin and size, each side rounded to nearest, halves away from zero.
QRect rounded(qreal x, qreal y, qreal width, qreal height);

// Whether a press at p (view coordinates) lies in the edge band of a view of that size.
bool inEdgeBand(const QPointF &p, const QSizeF &size);

// The frame after an edge drag that began at `press` (view coordinates) on `start` and has travelled
// `delta` (global points, y downward). The opposite edge or corner stays; a corner follows the
// horizontal motion only.
QRect resized(const QRect &start, const QPointF &press, const QPointF &delta, double aspect, const QSizeF &available);

// The frame after Alt and the wheel: `delta` wheel units up grow the pin (10 % a line notch, 1 % a
// pixel of a precise device), about the pointer, so that the point under it stays.
QRect zoomed(
    const QRect &frame, double delta, bool precise, const QPointF &pointer, double aspect, const QSizeF &available);

} // namespace PinGeometry
