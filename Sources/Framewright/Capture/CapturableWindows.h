#pragma once

#include "Framewright/Services/CapturableWindow.h"
#include "Platform/Screens/ScreenDescription.h"
#include "Platform/Windows/WindowInfo.h"

#include <QList>
#include <QSet>

namespace CapturableWindows {

// The windows the picker offers, front to back as the list gives them. The window list holds only
// mapped windows that are not hidden. The ordinary layer of application windows is what the window
// types say (WindowInfo::isApplicationWindow), so docks, desktops, menus, tooltips and notifications
// are left out by type, while a normal window kept above the others stays pickable. Also left out:
// windows of 40 × 40 points or less, fully transparent ones, and windows of this process (`ownPID`)
// other than its ordinary windows (`ownOrdinary`, by id): our library or editor is a window a user
// captures like any other, while our panels and overlays never are.
// Frames in device pixels become points by the ratio of the screen that shows the window's centre.
QList<CapturableWindow> select(const QList<WindowInfo> &windows, const QList<ScreenDescription> &screens, qint32 ownPID,
    const QSet<quint32> &ownOrdinary = {});

} // namespace CapturableWindows
