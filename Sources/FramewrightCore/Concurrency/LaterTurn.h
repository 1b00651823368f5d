#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace LaterTurnDetail {

// The delay for the next later turn asked for on this thread: a millisecond, and a millisecond after
// the last one asked for. Timers that fall due together run back to back in one pass of the event
// loop, with no input, paint or other timer in between; spread apart, each runs in a pass of its own.
inline int nextDelayMs()
{
    thread_local qint64 lastDue = 0;
    const qint64 now = QDeadlineTimer::current().deadline();
    const qint64 due = std::max(now + 1, lastDue + 1);
    lastDue = due;
    return int(due - now);
}

} // namespace LaterTurnDetail

// Runs `work` on the context's thread on a later turn of its event loop, after the input, paints and
// timers that fell due meanwhile, unless the context is gone by then. A timer, not a posted call:
// Qt delivers calls posted while it delivers posted calls in the same batch, so a chain of them
// would hold the thread as long as all of its links together. Works asked for together run a turn
// apart, in the order they were asked for. Call it on the context's thread.
template<typename Work> void onLaterTurn(const QObject *context, Work &&work)
{
    QTimer::singleShot(LaterTurnDetail::nextDelayMs(), context, std::forward<Work>(work));
}

// Deletes the objects on the next turns of the event loop, one a turn: taking a window down waits on
// the X server, and several together would keep the thread from its events for longer than a frame.
// Objects deleted meanwhile by someone else are passed over.
template<typename T> void deleteOnLaterTurns(QList<QPointer<T>> objects)
{
    if (objects.isEmpty() || !QCoreApplication::instance())
        return;
    onLaterTurn(QCoreApplication::instance(), [objects = std::move(objects)]() mutable {
        delete objects.takeFirst().data();
        deleteOnLaterTurns(std::move(objects));
    });
}
