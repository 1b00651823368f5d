#pragma once

#include "Framewright/Selection/SelectionEditing.h"

#include <Qt>

// The pointer the position over a selection view calls for.
struct PointerStyle
{
    enum class Kind { resize, crosshair, openHand, closedHand, arrow };
    Kind kind = Kind::arrow;
    ResizeEdges edges;

    friend bool operator==(const PointerStyle &a, const PointerStyle &b)
    {
        return a.kind == b.kind && (a.kind != Kind::resize || a.edges == b.edges);
    }

    // The system pointer that shows it; none over the area, where the overlay draws its own crosshair.
    Qt::CursorShape cursorShape() const;
};
