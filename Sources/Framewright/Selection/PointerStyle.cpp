/*
 * Maps a pointer kind to a Qt cursor shape, and for resizing picks the shape from the edges being
 * dragged.
 */
#include "Framewright/Selection/PointerStyle.h"

Qt::CursorShape PointerStyle::cursorShape() const
{
    switch (kind) {
    case Kind::crosshair:
        return Qt::BlankCursor; // the overlay draws its own crosshair
    case Kind::openHand:
        return Qt::OpenHandCursor;
    case Kind::closedHand:
        return Qt::ClosedHandCursor;
    case Kind::arrow:
        return Qt::ArrowCursor;
    case Kind::resize:
        break;
    }
    const ResizeEdges e = edges;
    const bool horizontal = e & (ResizeEdge::left | ResizeEdge::right);
    const bool vertical = e & (ResizeEdge::top | ResizeEdge::bottom);
    if (horizontal && vertical) {
        // Top right and bottom left share the rising diagonal; the other two corners get the
        // falling one.
        const bool rising
            = (e & ResizeEdge::top && e & ResizeEdge::right) || (e & ResizeEdge::bottom && e & ResizeEdge::left);
        return rising ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
    }
    // An empty set of edges ends up with the horizontal shape.
    return vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor;
}
