#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Rectangle arithmetic with the rules the capture model relies on, which differ from QRectF's own:
// containment of a point is half-open (the far edges belong to the neighbour), rectangles that only
// touch do not intersect, equality is exact (QRectF compares fuzzily), and every operation works on
// the standardised rectangle (negative extents flipped).
namespace Rects {

// Negative width or height made positive, the origin moved to the smallest corner.
QRectF standardized(const QRectF &rect);

// The smallest rectangle with whole-number edges that holds the rectangle: origin floored, far edges ceiled.
QRectF integral(const QRectF &rect);

// minX <= x < maxX and minY <= y < maxY.
bool contains(const QRectF &rect, const QPointF &point);

// The inner rectangle lies within the outer one; edges may coincide.
bool contains(const QRectF &outer, const QRectF &inner);

// The common part of two rectangles, or nothing when they do not overlap (touching edges do not).
std::optional<QRectF> intersection(const QRectF &a, const QRectF &b);
bool intersects(const QRectF &a, const QRectF &b);

// The smallest rectangle holding both.
QRectF united(const QRectF &a, const QRectF &b);

// Moves every edge inward by dx and dy (outward for negative values). The result is not
// standardised: an inset larger than half the extent leaves maxX below minX, so nothing fits in it.
QRectF insetBy(const QRectF &rect, double dx, double dy);

// The rectangle mirrored top to bottom in a space of the given height, its y then counted from the
// other edge: Qt's spaces (y downwards) and the capture model's (y upwards) map to each other so.
// Mirroring twice gives the rectangle back. Not standardised, as the extents keep their signs.
QRectF flippedY(const QRectF &rect, qreal height);
// The same mirror in fractions of a space of the given size: a box in an image's pixels (y
// downwards) as the text layout takes it, 0…1 on both axes with the origin at the bottom left.
QRectF normalizedFlippedY(const QRectF &rect, const QSizeF &space);

// The area of the common part, 0 when the rectangles do not overlap.
double intersectionArea(const QRectF &a, const QRectF &b);
double area(const QRectF &rect);

bool isFinite(const QRectF &rect);

// Exact equality of the standardised rectangles.
bool equal(const QRectF &a, const QRectF &b);

} // namespace Rects
