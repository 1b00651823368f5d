/*
 * Turns presses and pointer movements into the rectangle of the selected area. A press is
 * classified by dragModeAt, and the mode travels in a DragState together with the start point and
 * the starting rectangle. Each movement goes through drag, which first updates that state, then
 * asks draggedRect for the raw rectangle and finally brings it inside the bounds. Apart from drag,
 * which changes the state passed to it, the functions depend on their arguments alone.
 */
#include "Framewright/Selection/SelectionEditing.h"

#include "FramewrightCore/Geometry/Rects.h"

#include <algorithm>
#include <cmath>

namespace SelectionEditing {

namespace {

qreal minX(const QRectF &r)
{
    return r.x();
}
qreal maxX(const QRectF &r)
{
    return r.x() + r.width();
}
qreal minY(const QRectF &r)
{
    return r.y();
}
qreal maxY(const QRectF &r)
{
    return r.y() + r.height();
}

} // namespace

DragMode dragModeAt(const QPointF &point, const QRectF &area)
{
    if (area.isEmpty())
        return DragMode::none();
    // The grab distance is 8, or a quarter of the shorter side for small areas. An area 20 wide
    // and 100 high gets 5, so the middle 10 of its width still moves it, and opposite edges can't
    // both match.
    const qreal t = std::min<qreal>(8, std::min(area.width(), area.height()) * 0.25);
    // The edge tests below compare one coordinate at a time, so without this a point far above the
    // area but in line with its left edge would count as a resize.
    if (!Rects::contains(area.adjusted(-t, -t, t, t), point))
        return DragMode::none();
    ResizeEdges edges;
    if (std::abs(point.x() - minX(area)) <= t)
        edges |= ResizeEdge::left;
    if (std::abs(point.x() - maxX(area)) <= t)
        edges |= ResizeEdge::right;
    if (std::abs(point.y() - minY(area)) <= t)
        edges |= ResizeEdge::bottom;
    if (std::abs(point.y() - maxY(area)) <= t)
        edges |= ResizeEdge::top;
    if (edges)
        return DragMode::resize(edges);
    return Rects::contains(area, point) ? DragMode::move() : DragMode::none();
}

QRectF span(const QPointF &a, const QPointF &b, bool square, const QRectF &bounds)
{
    qreal dx = b.x() - a.x();
    qreal dy = b.y() - a.y();
    if (square) {
        // The room is measured on the side the drag heads for. From (10, 10) to (60, 40) in bounds
        // of 100 × 100 both rooms are 90, so the side is the larger distance, 50. In bounds 40
        // high the vertical room is 30 and the square stops at 30.
        const qreal roomX = dx >= 0 ? maxX(bounds) - a.x() : a.x() - minX(bounds);
        const qreal roomY = dy >= 0 ? maxY(bounds) - a.y() : a.y() - minY(bounds);
        const qreal side = std::min({ roomX, roomY, std::max(std::abs(dx), std::abs(dy)) });
        dx = dx < 0 ? -side : side;
        dy = dy >= 0 ? side : -side;
    }
    return QRectF(std::min(a.x(), a.x() + dx), std::min(a.y(), a.y() + dy), std::abs(dx), std::abs(dy));
}

QRectF clamped(const QRectF &rect, const QRectF &bounds)
{
    const QRectF r = Rects::standardized(rect);
    // The bounds are applied last, so on a screen narrower than the minimum the area takes the
    // screen's width.
    const qreal width = std::min(bounds.width(), std::max(minimumSide, r.width()));
    const qreal height = std::min(bounds.height(), std::max(minimumSide, r.height()));
    // Uses the final width, after it was raised to the minimum. In bounds from 0 to 100, a
    // rectangle at 95 with width 4 becomes 8 wide and moves to 92.
    const qreal x = std::min(maxX(bounds) - width, std::max(minX(r), minX(bounds)));
    const qreal y = std::min(maxY(bounds) - height, std::max(minY(r), minY(bounds)));
    return Rects::integral(QRectF(x, y, width, height));
}

QRectF keptInside(const QRectF &rect, const QRectF &bounds)
{
    const QRectF r = Rects::standardized(rect);
    // A rectangle that fits ends up fully inside; one larger than the bounds is aligned to their
    // maximum edge, as its size is not touched.
    const qreal x = std::min(maxX(bounds) - r.width(), std::max(minX(r), minX(bounds)));
    const qreal y = std::min(maxY(bounds) - r.height(), std::max(minY(r), minY(bounds)));
    return QRectF(x, y, r.width(), r.height());
}

QRectF draggedRect(const DragState &state, const QPointF &p, bool shift, const QRectF &bounds)
{
    // Distances are taken from the start of the drag, not from the previous movement, so rounding
    // and clamping of earlier results don't add up.
    const qreal dx = p.x() - state.startPoint.x();
    const qreal dy = p.y() - state.startPoint.y();
    const QRectF &i = state.initialRect;
    switch (state.mode.kind) {
    case DragMode::Kind::none:
        return i;
    case DragMode::Kind::newArea:
        return span(state.startPoint, p, shift, bounds);
    case DragMode::Kind::move:
        return i.translated(dx, dy);
    case DragMode::Kind::resize:
        break;
    }
    const ResizeEdges edges = state.mode.edges;
    const bool horizontal = edges & (ResizeEdge::left | ResizeEdge::right);
    const bool vertical = edges & (ResizeEdge::top | ResizeEdge::bottom);
    if (horizontal && vertical) {
        // A corner drag is a new span from the opposite corner, which stays fixed. That gives it
        // the square rule, and pulling past the anchor flips the area.
        const QPointF anchor(
            edges & ResizeEdge::left ? maxX(i) : minX(i), edges & ResizeEdge::bottom ? maxY(i) : minY(i));
        const QPointF corner(
            edges & ResizeEdge::left ? minX(i) : maxX(i), edges & ResizeEdge::bottom ? minY(i) : maxY(i));
        // Moves the corner by the pointer's distance instead of putting it under the pointer, so a
        // press slightly off the corner causes no jump.
        return span(anchor, corner + QPointF(dx, dy), shift, bounds);
    }
    qreal x = i.x(), y = i.y(), w = i.width(), h = i.height();
    if (edges & ResizeEdge::left) {
        x += dx;
        w -= dx;
    } else if (edges & ResizeEdge::right) {
        w += dx;
    } else if (edges & ResizeEdge::bottom) {
        y += dy;
        h -= dy;
    } else if (edges & ResizeEdge::top) {
        h += dy;
    }
    // Dragging one edge past the other makes a negative size, which is turned round here: x 10 and
    // width 20 with the left edge moved by 30 give x 40 and width −10, so the area runs from 30 to
    // 40.
    return Rects::standardized(QRectF(x, y, w, h));
}

DragResult drag(DragState &state, const QPointF &p, bool shift, const QRectF &bounds,
    const std::function<std::optional<QRectF>(const QRectF &)> &snap)
{
    // Moves start point and starting rectangle by the same step as the pointer, so their distance,
    // and with it the size, stays the same. This needs the previous lastPoint and must run before
    // it is overwritten.
    if (state.spaceHeld) {
        const QPointF carried = p - state.lastPoint;
        state.startPoint += carried;
        state.initialRect.translate(carried);
    }
    state.lastPoint = p;
    QRectF r = draggedRect(state, p, shift, bounds);
    if (state.spaceHeld || state.mode.kind == DragMode::Kind::move) {
        const QRectF inside = keptInside(r, bounds);
        if (state.spaceHeld) {
            // Pushing against an edge must not build up an offset between the pointer and the area.
            const QPointF correction = inside.topLeft() - Rects::standardized(r).topLeft();
            state.startPoint += correction;
            state.initialRect.translate(correction);
        }
        r = inside;
    }
    DragResult result;
    // With Shift held the snap is skipped, so it can't trim a square. When snap returns nothing,
    // the drawn area stands and loose stays unset.
    if (state.mode.kind == DragMode::Kind::newArea && !shift && snap) {
        const QRectF drawn = clamped(r, bounds);
        if (const std::optional<QRectF> snapped = snap(drawn)) {
            result.loose = drawn;
            r = *snapped;
        }
    }
    // Runs after snapping, so a snapped rectangle obeys the same limits.
    result.rect = clamped(r, bounds);
    return result;
}

QRectF resizedAround(const QRectF &area, const QSizeF &size, const QRectF &bounds)
{
    const qreal w = std::round(size.width());
    const qreal h = std::round(size.height());
    const QPointF centre = area.center();
    // Near an edge the clamp wins over the centre, and the area shifts inwards.
    return clamped(QRectF(std::round(centre.x() - w / 2), std::round(centre.y() - h / 2), w, h), bounds);
}

} // namespace SelectionEditing
