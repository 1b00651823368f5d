#pragma once

#include <QSet>

// The program's own ordinary windows on screen (the library, editors, the media viewer, settings,
// dialogs), by their X window ids: what a user sees as windows of an application like any other.
// Panels, overlays, pins and desktop covers are not among them: those are frameless, tool windows or
// bypass the window manager. GUI thread only.
namespace OwnWindows {

QSet<quint32> ordinary();

} // namespace OwnWindows
