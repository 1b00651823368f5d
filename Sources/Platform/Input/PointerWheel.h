#pragma once

#include <QPoint>

// Turns the mouse wheel down as a user's hand would, for a capture that scrolls the page under it: the
// pointer goes to the point, the wheel turns and the pointer goes back exactly where it was. Made on
// the GUI thread; its turns may run on another thread, one at a time.
class PointerWheel
{
public:
    virtual ~PointerWheel() = default;

    // `nativePoint` in root coordinates (device pixels). Returns once the display has taken the turn;
    // false when it did not (no display, no way to post input, or the display went away).
    virtual bool scrollDown(const QPoint &nativePoint, int notches) = 0;
};
