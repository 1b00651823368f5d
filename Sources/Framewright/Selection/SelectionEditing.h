#pragma once

#include <QFlags>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

// The edges of the area that a resize grabs (overlay points: top is the edge of larger y).
enum class ResizeEdge { top = 1, right = 2, bottom = 4, left = 8 };
Q_DECLARE_FLAGS(ResizeEdges, ResizeEdge)
Q_DECLARE_OPERATORS_FOR_FLAGS(ResizeEdges)

// The drag in progress on a selection view.
struct DragMode
{
    enum class Kind { none, newArea, move, resize };

    Kind kind = Kind::none;
    ResizeEdges edges; // resize only

    static DragMode none() { return {}; }
    static DragMode newArea() { return { Kind::newArea, {} }; }
    static DragMode move() { return { Kind::move, {} }; }
    static DragMode resize(ResizeEdges edges) { return { Kind::resize, edges }; }

    bool isNone() const { return kind == Kind::none; }

    friend bool operator==(const DragMode &a, const DragMode &b)
    {
        return a.kind == b.kind && (a.kind != Kind::resize || a.edges == b.edges);
    }
};

// What a drag carries from one pointer movement to the next.
struct DragState
{
    DragMode mode;
    QPointF startPoint; // where the drag began, moved along by Space and the arrow keys
    QRectF initialRect; // the area when the drag began, moved along likewise
    QPointF lastPoint;
    bool spaceHeld = false;
};

// The area after one step of a drag: the area itself and, when snapping trimmed it, the area as drawn.
struct DragResult
{
    QRectF rect;
    std::optional<QRectF> loose;
};

// The editing rules of an area on one screen, in overlay points (origin bottom-left, y upward).
// No area is smaller than 8 × 8 points (or the screen, when that is smaller) and none leaves the screen.
namespace SelectionEditing {

inline constexpr qreal minimumSide = 8;

// What a press at the point would do to the area.
DragMode dragModeAt(const QPointF &point, const QRectF &area);

// The rectangle from a to b; squared, it grows with the larger distance and stops at the screen edge
// in the drag's direction.
QRectF span(const QPointF &a, const QPointF &b, bool square, const QRectF &bounds);

// At least the minimum size, moved inside the bounds and made integral.
QRectF clamped(const QRectF &rect, const QRectF &bounds);
// Moved inside the bounds, size unchanged, not made integral.
QRectF keptInside(const QRectF &rect, const QRectF &bounds);

// The rectangle a drag to p asks for, before it is kept inside or clamped.
QRectF draggedRect(const DragState &state, const QPointF &p, bool shift, const QRectF &bounds);

// One step of the drag in progress towards p. Space carries the drag along; snap, when given, may
// trim a newly drawn area (called with the clamped drawn area). Updates the state.
DragResult drag(DragState &state, const QPointF &p, bool shift, const QRectF &bounds,
    const std::function<std::optional<QRectF>(const QRectF &)> &snap = {});

// The area resized to a size around its centre (the record bar's size fields).
QRectF resizedAround(const QRectF &area, const QSizeF &size, const QRectF &bounds);

} // namespace SelectionEditing
