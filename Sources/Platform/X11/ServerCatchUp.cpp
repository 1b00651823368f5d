#include "Platform/X11/ServerCatchUp.h"

#include "Platform/X11/QtConnection.h"

#include "FramewrightCore/Concurrency/LaterTurn.h"

#include <QElapsedTimer>
#include <QTimer>

namespace ServerCatchUp {
namespace {

// Polls one fence a millisecond apart: the answer arrives on Qt's connection, which Qt reads on a
// thread of its own, and the work belongs to the context's thread.
class Wait : public QObject
{
public:
    Wait(QObject *context, std::function<void()> work, int deadlineMs)
        : QObject(context), m_work(std::move(work)), m_deadlineMs(deadlineMs), m_fence(QtConnection::sendFence())
    {
        m_waited.start();
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, &Wait::poll);
        m_timer.start();
    }

    ~Wait() override
    {
        // An answer nobody reads would stay queued on Qt's connection.
        if (m_fence != 0)
            QtConnection::dropFence(m_fence);
    }

private:
    void poll()
    {
        if (QtConnection::fencePassed(m_fence))
            m_fence = 0;
        else if (m_waited.elapsed() < m_deadlineMs)
            return;
        m_timer.stop();
        // The work may delete the context, and this wait with it: it runs on a turn of its own.
        onLaterTurn(parent(), std::move(m_work));
        deleteLater();
    }

    std::function<void()> m_work;
    int m_deadlineMs;
    quint32 m_fence;
    QElapsedTimer m_waited;
    QTimer m_timer;
};

} // namespace

void then(QObject *context, std::function<void()> work, int deadlineMs)
{
    // A child of the context: the wait and its work go with the context.
    if (context)
        new Wait(context, std::move(work), deadlineMs);
}

} // namespace ServerCatchUp
