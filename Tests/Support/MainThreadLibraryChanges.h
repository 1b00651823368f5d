#pragma once

#include <QStringList>

// The changes any library store was asked for on the application's main thread, each once, in the
// order first asked; a change made inside another is part of that one. A change waits on the disk,
// which must never hold up the windows: tests of whole roads check that this thread only reads.
namespace MainThreadLibraryChanges {

// Forgets what was noted, and notes every change from now on, for the rest of the process.
void clear();
QStringList noted();

} // namespace MainThreadLibraryChanges
