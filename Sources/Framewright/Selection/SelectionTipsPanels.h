#pragma once

#include <functional>

class QWidget;

// Opens the tips window that a selection offers at its tips button (the scrolling capture's). The
// selection places the window and keeps it in front; the tips are another feature's to draw.
class SelectionTipsPanels
{
public:
    virtual ~SelectionTipsPanels() = default;

    // The tips at a page, not yet shown: `start` confirms the area, and `closed` runs once when the
    // window closes any other way. Nothing when there are no tips to show.
    virtual QWidget *open(int page, std::function<void()> start, std::function<void()> closed) const = 0;
};
