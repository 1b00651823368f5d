#include "FramewrightCore/Concurrency/LaterTurn.h"

#include <QThread>
#include <QTimer>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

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

// Objects waiting to be deleted one a turn. What is still waiting when the application is about to
// quit goes then, while the windows among them can still be taken down: the event loop that would
// have deleted them runs no more.
class Deletions : public QObject
{
public:
    explicit Deletions(QCoreApplication *application) : QObject(application)
    {
        connect(application, &QCoreApplication::aboutToQuit, this, &Deletions::deleteAll);
    }

    void add(QList<QPointer<QObject>> objects, int delayMs)
    {
        auto batch = std::make_shared<QList<QPointer<QObject>>>(std::move(objects));
        m_batches.push_back(batch);
        if (delayMs > 0)
            QTimer::singleShot(delayMs, this, [this, batch] { deleteNext(batch); });
        else
            deleteNext(batch);
    }

private:
    using Batch = std::shared_ptr<QList<QPointer<QObject>>>;

    void deleteNext(const Batch &batch)
    {
        if (batch->isEmpty()) {
            std::erase(m_batches, batch);
            return;
        }
        enqueue(this, [this, batch] {
            // Emptied at the quit meanwhile.
            if (!batch->isEmpty())
                delete batch->takeFirst().data();
            deleteNext(batch);
        });
    }

    void deleteAll()
    {
        // An object going can ask for more to go.
        while (!m_batches.empty()) {
            for (const Batch &batch : std::exchange(m_batches, {})) {
                for (const QPointer<QObject> &object : std::exchange(*batch, {}))
                    delete object.data();
            }
        }
    }

    std::vector<Batch> m_batches;
};

} // namespace

void deleteOneATurn(QList<QPointer<QObject>> objects, int delayMs)
{
    static QPointer<Deletions> deletions;
    QCoreApplication *application = QCoreApplication::instance();
    if (objects.isEmpty() || !application)
        return;
    if (!deletions)
        deletions = new Deletions(application);
    deletions->add(std::move(objects), delayMs);
}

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
