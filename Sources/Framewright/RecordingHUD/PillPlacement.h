#pragma once

#include <QList>
#include <QRect>

#include <optional>

// Where a take's floating controls go, in Qt desktop coordinates (y grows downwards). They keep out
// of the recorded area, because a recording of the area would catch them: below it, else above
// it, else on another screen, and only when there is none, inside the area near its lower edge.
namespace PillPlacement {

// Distance from the area, and from the edges of the usable screen.
constexpr int gap = 16;
constexpr int margin = 8;
constexpr int insideLift = 24;

struct Placement
{
    QPoint origin;
    // The window lies over the recorded area and is in the movie.
    bool inside = false;
    friend bool operator==(const Placement &, const Placement &) = default;
};

// `size` the window's current size; `unfoldedHeight` its height with the drawing row open, which must
// fit too (the larger of both counts). `visible` the usable part of the area's screen; `others` the
// usable parts of the other screens.
Placement position(
    const QRect &area, const QSize &size, int unfoldedHeight, const QRect &visible, const QList<QRect> &others = {});

// After a resize of the window (the drawing row opening or closing) from its frame `anchor` to
// `size`: centred on the anchor; a window below the area keeps its top edge, any other its bottom
// edge; kept `margin` inside the usable screen.
QRect refit(const QRect &anchor, const QSize &size, const QRect &area, const QRect &visible);

} // namespace PillPlacement
