#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

// A press of the left button that opens a window meant to take the drag it begins: the setup
// window's practice picture opens the area selection under the pointer, and the user's drag goes on
// in it. The window under the press keeps the pointer until the button comes up, so the window that
// opens asks where the press went down and takes the drag over from there. GUI thread only.
namespace HeldPress {

// The left button went down at `global` (Qt desktop coordinates).
void note(const QPoint &global);

// The press noted, when it lies inside `globalArea` and the left button is still down; taking it
// forgets it.
std::optional<QPoint> takeInside(const QRect &globalArea);

} // namespace HeldPress
