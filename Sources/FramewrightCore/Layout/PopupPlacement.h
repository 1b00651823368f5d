#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a popover or a floating panel goes, in Qt's desktop space (y down). Every one of them stays
// inside `available`, the usable part of its screen (the screen without the panels and docks that
// reserve an edge), so that none of its rows is out of reach.
namespace PopupPlacement {

// The frame moved the least it takes to lie inside `available`. A frame wider or taller than the
// area cannot: its right and top edges meet the area's, so that its title and its close button
// stay in reach.
QRect keptInside(const QRect &frame, const QRect &available);

// A panel of `size` centred on `centre`, kept inside `available`.
QRect centredOn(const QPoint &centre, const QSize &size, const QRect &available);

// A popover of `size` hung from the control at `anchor`: `gap` under it with their left edges in
// line; above it when the room below is too short and the room above is not; on whichever side has
// more room when neither fits. Kept inside `available`.
QRect hungFrom(const QRect &anchor, const QSize &size, const QRect &available, int gap);

// A window of `size` beside `anchor` and clear of `avoid` (a recorded area, which would catch it):
// right of the anchor with their tops in line, else left of it, else under it, else over it; the
// first of these that, kept inside `available`, stays clear of `avoid`. Where none does, the one
// that covers the least of it.
QRect besideClearOf(const QRect &anchor, const QSize &size, const QRect &avoid, const QRect &available, int gap);

} // namespace PopupPlacement
