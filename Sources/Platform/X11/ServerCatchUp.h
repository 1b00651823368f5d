#pragma once

#include <QObject>

#include <functional>

// Runs `work` on the application's thread once the X server has handled everything this program has
// asked of it so far, without waiting for that on the thread: each window made or shown waits on the
// server several times, and right after a large window has gone (a selection overlay) the server is
// busy for a while repainting what it uncovered. A window shown after the wait costs its round trips
// at an idle server's pace. The work runs at the latest after `deadlineMs`, on a later turn of the
// event loop at the earliest (also without X11), and not at all once the context is gone. Call it on
// the context's thread.
namespace ServerCatchUp {

inline constexpr int defaultDeadlineMs = 250;

void then(QObject *context, std::function<void()> work, int deadlineMs = defaultDeadlineMs);

} // namespace ServerCatchUp
