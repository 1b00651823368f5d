#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Geometry/DisplayGeometry.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// The arithmetic of the overlays that work on the screen. Three spaces meet here:
// - global points: the desktop, origin at the lower-left corner of the primary display, y upward;
// - local points: one display, origin at its top-left corner, y downward (CaptureRegion::rect);
// - overlay points: the area-selection view, y upward, where "below" means a smaller y.
// Rounding is to the nearest whole number with halves away from zero.
namespace FramewrightGeometry {

// The smallest selection; every caller of clampedLocalRect passes it.
inline const QSizeF minimumSelectionSize(8, 8);

QRectF localRect(const QRectF &globalRect, const DisplayGeometry &display);
QRectF globalRect(const QRectF &localRect, const DisplayGeometry &display);

// Grows the selection to the minimum size (never beyond the display), then moves it, without
// shrinking, to lie inside the display; the result is integral.
QRectF clampedLocalRect(const QRectF &rect, const DisplayGeometry &display, const QSizeF &minimumSize);

// Whole pixels, each side at least 1; a scale of 1 or less counts as 1.
QSize pixelSize(const QRectF &localRect, double scale);

// The first display whose frame holds the point (far edges belong to the neighbour), else the
// nearest one, the earlier on a tie; nothing for an empty list.
std::optional<DisplayGeometry> displayContaining(const QPointF &point, const QList<DisplayGeometry> &displays);
std::optional<DisplayGeometry> displayMatching(std::uint32_t displayID, const QList<DisplayGeometry> &displays);

// Overlay placements (overlay points, y upward).
QRectF confirmBarFrame(const QSizeF &size, const QRectF &selection, const QRectF &area);
QRectF loupeCircle(const QPointF &pointer, double diameter, const QRectF &area);
QRectF sizeReadoutFrame(const QSizeF &size, const QRectF &selection, const QRectF &area,
    const std::optional<QRectF> &bar, const std::optional<QRectF> &loupe);

// Distance from a point to a polyline; infinite for no points.
double distance(const QPointF &from, const QList<QPointF> &toLine);

} // namespace FramewrightGeometry

// Shorter spellings used by the capture code, and the clamping of a stored region to the displays
// connected now.
namespace Geometry {

// The region's rectangle cut to its display's local bounds and made integral; nothing when its display
// is gone or less than a whole point on either side remains.
std::optional<CaptureRegion> clamped(const CaptureRegion &region, const QList<DisplayGeometry> &displays);

inline QRectF localRect(const QRectF &globalRect, const DisplayGeometry &display)
{
    return FramewrightGeometry::localRect(globalRect, display);
}

inline QRectF globalRect(const QRectF &localRect, const DisplayGeometry &display)
{
    return FramewrightGeometry::globalRect(localRect, display);
}

inline QSize pixelSize(const QRectF &rect, double scale)
{
    return FramewrightGeometry::pixelSize(rect, scale);
}

} // namespace Geometry
