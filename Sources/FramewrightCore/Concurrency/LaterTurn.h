#pragma once

#include <QObject>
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
