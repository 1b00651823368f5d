#pragma once

#include <limits>

// Collapses the library window's side panes when the window narrows past their thresholds and
// reopens the ones it collapsed itself when it widens again; a pane the user closed stays closed.
// Panes change only when the width crosses a threshold. Pure.
class LibraryPaneFitting
{
public:
    static constexpr int sidebarThreshold = 860;
    static constexpr int inspectorThreshold = 1100;

    struct Panes
    {
        bool sidebarCollapsed = false;
        bool inspectorCollapsed = false;

        friend bool operator==(const Panes &, const Panes &) = default;
    };

    // The panes as they should be at the new window width.
    Panes fit(int width, Panes panes);

private:
    bool fitPane(int width, int threshold, bool collapsed, bool &autoCollapsed) const;

    int m_paneWidth = std::numeric_limits<int>::max();
    bool m_sidebarAuto = false;
    bool m_inspectorAuto = false;
};
