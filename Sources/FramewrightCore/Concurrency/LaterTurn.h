#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace LaterTurnDetail {

// Hands `work` to the queue of the calling thread's event loop.
void enqueue(const QObject *context, std::function<void()> work);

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

// The same, once `delayMs` have passed. Windows hidden at the end of a piece of work are taken down
// after what follows it (a record saved, a card shown), which keeps the X server busy just then: each
// window's going waits on the server for its shared memory to be let go.
template<typename T> void deleteOnLaterTurns(QList<QPointer<T>> objects, int delayMs)
{
    if (objects.isEmpty() || !QCoreApplication::instance())
        return;
    QTimer::singleShot(delayMs, QCoreApplication::instance(),
        [objects = std::move(objects)]() mutable { deleteOnLaterTurns(std::move(objects)); });
}
