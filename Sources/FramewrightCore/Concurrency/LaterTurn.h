#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <utility>

// Runs `work` on the context's thread on a later turn of its event loop, after the input, paints and
// timers that fell due meanwhile, unless the context is gone by then. A timer, not a posted call:
// Qt delivers calls posted while it delivers posted calls in the same batch, so a chain of them
// would hold the thread as long as all of its links together.
template<typename Work> void onLaterTurn(const QObject *context, Work &&work)
{
    QTimer::singleShot(1, context, std::forward<Work>(work));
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
