#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace LaterTurnDetail {

// Hands `work` to the queue of the calling thread's event loop.
void enqueue(const QObject *context, std::function<void()> work);

void deleteOneATurn(QList<QPointer<QObject>> objects, int delayMs);

} // namespace LaterTurnDetail

// Runs `work` on the context's thread on a later turn of its event loop, after the input, paints and
// timers that fell due meanwhile, unless the context is gone by then. Works asked for run one a turn,
// in the order they were asked for: timers that fall due together run back to back in one pass of the
// event loop, and calls posted while Qt delivers posted calls join the same batch, so either would
// hold the thread as long as all of the works together. Call it on the context's thread.
template<typename Work> void onLaterTurn(const QObject *context, Work &&work)
{
    LaterTurnDetail::enqueue(context, std::function<void()>(std::forward<Work>(work)));
}

// The delay for windows hidden at the end of a piece of work: what follows the work is under way by
// then.
inline constexpr int afterWorkDelayMs = 1500;

// Deletes the objects on the next turns of the event loop, one a turn: taking a window down waits on
// the X server, and several together would keep the thread from its events for longer than a frame.
// With `delayMs`, the first goes once that time has passed: windows hidden at the end of a piece of
// work are taken down after what follows it (a record saved, a card shown), which keeps the X server
// busy just then, since each window's going waits on the server for its shared memory to be let go.
// Objects deleted meanwhile by someone else are passed over; those still waiting when the application
// is about to quit go then. Call it on the application's thread.
template<typename T> void deleteOnLaterTurns(const QList<QPointer<T>> &objects, int delayMs = 0)
{
    QList<QPointer<QObject>> all;
    all.reserve(objects.size());
    for (const QPointer<T> &object : objects)
        all.append(QPointer<QObject>(object.data()));
    LaterTurnDetail::deleteOneATurn(std::move(all), delayMs);
}
