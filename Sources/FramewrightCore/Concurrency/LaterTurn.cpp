#include "FramewrightCore/Concurrency/LaterTurn.h"

#include <QThread>
#include <QTimer>

#include <deque>

namespace LaterTurnDetail {
namespace {

// The application thread's queue: one timer, one work each time it fires. A timer started while Qt
// fires the timers that are due does not fire in the same pass, so the next work waits for a turn of
// its own, with input and paints in between.
class Queue : public QObject
{
public:
    explicit Queue(QObject *parent) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        // A millisecond: Qt turns a shorter single shot into a posted call.
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Queue::runOne);
    }

    void add(const QObject *context, std::function<void()> work)
    {
        m_works.push_back({ QPointer<const QObject>(context), std::move(work) });
        if (!m_timer.isActive())
            m_timer.start();
    }

private:
    struct Entry
    {
        QPointer<const QObject> context;
        std::function<void()> work;
    };

    void runOne()
    {
        // Works whose context went meanwhile cost nothing and take no turn.
        while (!m_works.empty()) {
            Entry entry = std::move(m_works.front());
            m_works.pop_front();
            if (entry.context) {
                entry.work();
                break;
            }
        }
        if (!m_works.empty() && !m_timer.isActive())
            m_timer.start();
    }

    QTimer m_timer;
    std::deque<Entry> m_works;
};

Queue *applicationQueue()
{
    static QPointer<Queue> queue;
    QCoreApplication *application = QCoreApplication::instance();
    if (!queue && application)
        queue = new Queue(application);
    return queue;
}

} // namespace

void enqueue(const QObject *context, std::function<void()> work)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        if (Queue *queue = applicationQueue()) {
            queue->add(context, std::move(work));
            return;
        }
    }
    // Another thread's loop has no queue of its own: each work gets a timer of its own.
    QTimer::singleShot(1, context, std::move(work));
}

} // namespace LaterTurnDetail
