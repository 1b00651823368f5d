/*
 * Holds the arithmetic for selections and the small panels around them: conversion between global
 * points (y upward) and a display's local points (y downward), pixel sizes, the choice of a
 * display, and the placing of bar, loupe and size readout. The functions keep no state and work
 * from their arguments alone. In the panel functions y grows downward, so a smaller y is higher
 * up. The bar and loupe frames are worked out first where the readout has to avoid them.
 */
#include "FramewrightCore/Geometry/FramewrightGeometry.h"

#include "FramewrightCore/Geometry/Rects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace FramewrightGeometry {

// QRectF's bottom is y plus height, which is the upper edge when y grows upward. On a 1920x1080
// display at the origin, a global rectangle at (100, 200) of 300x150 has its upper edge at 350, so
// its local y is 1080 - 350 = 730.
QRectF localRect(const QRectF &globalRect, const DisplayGeometry &display)
{
    const QRectF r = Rects::standardized(globalRect);
    const QRectF &f = display.frame;
    return Rects::standardized(QRectF(r.left() - f.left(), f.bottom() - r.bottom(), r.width(), r.height()));
}

// The same flip undoes itself: local y 730 with height 150 ends at 880, and 1080 - 880 gives 200
// again.
QRectF globalRect(const QRectF &localRect, const DisplayGeometry &display)
{
    const QRectF r = Rects::standardized(localRect);
    const QRectF &f = display.frame;
    return Rects::standardized(QRectF(f.left() + r.left(), f.bottom() - r.bottom(), r.width(), r.height()));
}

QRectF clampedLocalRect(const QRectF &rect, const DisplayGeometry &display, const QSizeF &minimumSize)
{
    const QRectF r = Rects::standardized(rect);
    const double boundsWidth = display.frame.width(), boundsHeight = display.frame.height();
    // The display's size wins over the minimum size, so the upper limits for x and y below never
    // turn negative. The rectangle is moved rather than cut: 100 wide at x 1900 on a 1920 wide
    // display goes to x 1820.
    const double width = std::min(boundsWidth, std::max(r.width(), minimumSize.width()));
    const double height = std::min(boundsHeight, std::max(r.height(), minimumSize.height()));
    const double x = std::min(boundsWidth - width, std::max(r.left(), 0.0));
    const double y = std::min(boundsHeight - height, std::max(r.top(), 0.0));
    return Rects::integral(QRectF(x, y, width, height));
}

namespace {

// Rounded and held to 1 ... INT_MAX; NaN counts as 1 so that a broken rectangle cannot give a
// zero or undefined pixel size.
int wholePixels(double length)
{
    const double rounded = std::round(length);
    if (!(rounded >= 1))
        return 1;
    // Tested before the cast, as converting a double beyond the range of int is undefined.
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    return int(rounded);
}

// Zero for a point inside the frame. The square is enough for comparing distances and saves the
// root.
double squaredDistance(const QPointF &point, const QRectF &frame)
{
    // std::clamp needs its lower bound not above the upper one, which a negative extent would
    // break.
    const QRectF f = Rects::standardized(frame);
    const double nearestX = std::clamp(point.x(), f.left(), f.right());
    const double nearestY = std::clamp(point.y(), f.top(), f.bottom());
    const double dx = point.x() - nearestX, dy = point.y() - nearestY;
    return dx * dx + dy * dy;
}

double length(const QPointF &vector)
{
    return std::hypot(vector.x(), vector.y());
}

} // namespace

QSize pixelSize(const QRectF &localRect, double scale)
{
    // Written so that NaN, like a scale below 1, falls to 1.
    const double s = scale > 1 ? scale : 1.0;
    return QSize(wholePixels(std::abs(localRect.width()) * s), wholePixels(std::abs(localRect.height()) * s));
}

std::optional<DisplayGeometry> displayContaining(const QPointF &point, const QList<DisplayGeometry> &displays)
{
    if (displays.isEmpty())
        return std::nullopt;
    // Where frames overlap, the earlier display in the list wins.
    for (const DisplayGeometry &display : displays) {
        if (Rects::contains(display.frame, point))
            return display;
    }
    // The point lies on no display, for instance in a gap between two of different heights: the
    // nearest frame is taken, and a tie stays with the earlier one.
    qsizetype best = 0;
    double bestDistance = squaredDistance(point, displays.first().frame);
    for (qsizetype i = 1; i < displays.size(); ++i) {
        const double d = squaredDistance(point, displays.at(i).frame);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return displays.at(best);
}

std::optional<DisplayGeometry> displayMatching(std::uint32_t displayID, const QList<DisplayGeometry> &displays)
{
    for (const DisplayGeometry &display : displays) {
        if (display.displayID == displayID)
            return display;
    }
    return std::nullopt;
}

QRectF confirmBarFrame(const QSizeF &size, const QRectF &selectionRect, const QRectF &areaRect)
{
    const QRectF selection = Rects::standardized(selectionRect), area = Rects::standardized(areaRect);
    const double w = size.width(), h = size.height();
    double x = selection.center().x() - w * 0.5;
    x = std::max(x, area.left() + 8);
    // Applied last, so the right margin wins when the bar is too wide for both.
    x = std::min(x, area.right() - w - 8);
    double y = selection.top() - 12 - h;
    // With the area's top at 0 and a bar 40 high, a selection starting at 100 puts the bar at 48.
    // One starting at 50 would give -2, so the bar goes inside the selection at 62.
    if (y < area.top() + 8)
        y = std::max(selection.top(), area.top()) + 12;
    return Rects::integral(QRectF(x, y, w, h));
}

QRectF loupeCircle(const QPointF &pointer, double diameter, const QRectF &areaRect)
{
    const QRectF area = Rects::standardized(areaRect);
    double x = pointer.x() + 18;
    double y = pointer.y() - 18 - diameter;
    // Each axis flips alone to the pointer's other side. With a diameter of 120 and a right edge
    // of 1920, a pointer at x 1800 would need 1946, so the circle starts at 1662. The flipped
    // position is not tested again.
    if (x + diameter + 8 > area.right())
        x = pointer.x() - 18 - diameter;
    if (y - 8 < area.top())
        y = pointer.y() + 18;
    return QRectF(x, y, diameter, diameter);
}

QRectF sizeReadoutFrame(const QSizeF &size, const QRectF &selection, const QRectF &area,
    const std::optional<QRectF> &bar, const std::optional<QRectF> &loupe)
{
    const double w = size.width(), h = size.height();
    const QRectF s = Rects::standardized(selection);
    // Not standardised: in an area narrower than the margins nothing lies inside it.
    const QRectF inner = Rects::insetBy(area, 8, 8);
    const double innerMinX = inner.left(), innerMaxX = inner.left() + inner.width();
    const double innerMinY = inner.top(), innerMaxY = inner.top() + inner.height();
    const double x0 = std::min(innerMaxX - w, std::max(s.left(), innerMinX));

    QList<double> rows;
    // Rows are in order of preference. With a bar, which normally sits above the selection, the
    // readout tries below and then inside at the bottom; without one, above, below, then inside at
    // the top.
    if (bar)
        rows = { s.bottom() + 12, s.bottom() - 12 - h };
    else
        rows = { s.top() - 12 - h, s.bottom() + 12, s.top() + 12 };

    const std::optional<QRectF> loupeZone = loupe ? std::optional(Rects::insetBy(*loupe, -9, -9)) : std::nullopt;
    // The column aligned with the selection comes first; a loupe adds one column flush with each
    // side of its widened zone.
    QList<double> columns { x0 };
    if (loupeZone)
        columns << loupeZone->left() - w << loupeZone->right();

    // An earlier row wins even if its readout has to move further sideways; within a row the free
    // column nearest to x0 is taken.
    for (const double row : rows) {
        std::optional<QRectF> chosen;
        for (const double column : columns) {
            const QRectF candidate(column, row, w, h);
            const bool inside
                = innerMinX <= column && column + w <= innerMaxX && innerMinY <= row && row + h <= innerMaxY;
            if (!inside || (bar && Rects::intersects(candidate, *bar))
                || (loupeZone && Rects::intersects(candidate, *loupeZone)))
                continue;
            if (!chosen || std::abs(column - x0) < std::abs(chosen->left() - x0))
                chosen = candidate;
        }
        if (chosen)
            return Rects::integral(*chosen);
    }
    // Nothing fits: the last row is used as it is, even if it overlaps the bar or loupe or leaves
    // the area.
    return Rects::integral(QRectF(x0, rows.last(), w, h));
}

double distance(const QPointF &from, const QList<QPointF> &toLine)
{
    // No points means no line to be near, so any finite limit is exceeded. A single point skips
    // the loop and gives the plain distance to it.
    if (toLine.isEmpty())
        return std::numeric_limits<double>::infinity();
    double d = length(from - toLine.first());
    for (qsizetype i = 1; i < toLine.size(); ++i) {
        const QPointF a = toLine.at(i - 1), b = toLine.at(i);
        const QPointF v = b - a;
        const double lengthSquared = QPointF::dotProduct(v, v);
        // Stays 0 for two equal points, where the division would be by zero. From (5, 3) to the
        // segment (0, 0) to (10, 0), t is 50 / 100 = 0.5, the nearest point (5, 0) and the
        // distance 3.
        double t = 0;
        if (lengthSquared != 0)
            t = std::clamp(QPointF::dotProduct(from - a, v) / lengthSquared, 0.0, 1.0);
        d = std::min(d, length(from - (a + t * v)));
    }
    return d;
}

} // namespace FramewrightGeometry

namespace Geometry {

// Cuts the region to its display, where clampedLocalRect would move it: x -20 with width 100
// becomes x 0 with width 80.
std::optional<CaptureRegion> clamped(const CaptureRegion &region, const QList<DisplayGeometry> &displays)
{
    const auto display = FramewrightGeometry::displayMatching(region.displayID, displays);
    if (!display)
        return std::nullopt;
    const QRectF bounds(0, 0, display->frame.width(), display->frame.height());
    const auto r = Rects::intersection(Rects::standardized(region.rect), bounds);
    // Measured before rounding, so a sliver 0.6 wide is dropped instead of growing to a whole
    // point.
    if (!r || !(r->width() >= 1 && r->height() >= 1))
        return std::nullopt;
    return CaptureRegion(region.displayID, Rects::integral(*r));
}

} // namespace Geometry
