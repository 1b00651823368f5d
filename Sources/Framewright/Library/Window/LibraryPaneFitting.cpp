/*
 * Decides which side panes are collapsed by comparing each new window width with the one before.
 */
#include "Framewright/Library/Window/LibraryPaneFitting.h"

LibraryPaneFitting::Panes LibraryPaneFitting::fit(int width, Panes panes)
{
    panes.sidebarCollapsed = fitPane(width, sidebarThreshold, panes.sidebarCollapsed, m_sidebarAuto);
    panes.inspectorCollapsed = fitPane(width, inspectorThreshold, panes.inspectorCollapsed, m_inspectorAuto);
    // Stored after both panes are compared. The initial maximum makes a first width of 800 count
    // as crossing both thresholds, so open panes collapse.
    m_paneWidth = width;
    return panes;
}

bool LibraryPaneFitting::fitPane(int width, int threshold, bool collapsed, bool &autoCollapsed) const
{
    // A pane the user opened is no longer one the program collapsed.
    if (!collapsed)
        autoCollapsed = false;
    if (width < threshold && threshold <= m_paneWidth && !collapsed) {
        autoCollapsed = true;
        return true;
    }
    if (threshold <= width && m_paneWidth < threshold && autoCollapsed) {
        autoCollapsed = false;
        return false;
    }
    return collapsed;
}
