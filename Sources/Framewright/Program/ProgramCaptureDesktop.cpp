/*
 * Joins the window IDs of the visible HUD panels and shutter flights into one set, gathered anew
 * on each call.
 */
#include "Framewright/Program/ProgramCaptureDesktop.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/QuickAccess/ShutterFlight.h"

QSet<quint32> ProgramCaptureDesktop::visiblePanels() const
{
    return HUDPanel::visibleWindowIDs() | ShutterFlight::visibleWindowIDs();
}
