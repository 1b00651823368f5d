#include "FramewrightPixels/Concurrency/ParallelFor.h"

#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

// Shared with the helper jobs: a helper that only starts after all work is claimed touches nothing
// but this block, which it keeps alive itself.
struct ParallelWork
{
    qint64 count = 0;
    const std::function<void(qint64)> *body = nullptr;
    std::atomic<qint64> next { 0 };
    std::atomic<qint64> done { 0 };

    void drain()
    {
        for (;;) {
            const qint64 i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            (*body)(i);
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
                done.notify_all();
        }
    }
};

} // namespace

void parallelFor(qint64 count, const std::function<void(qint64)> &body)
{
    if (count <= 0)
        return;
    if (count == 1) {
        body(0);
        return;
    }
    auto work = std::make_shared<ParallelWork>();
    work->count = count;
    work->body = &body;

    QThreadPool *pool = QThreadPool::globalInstance();
    const qint64 helpers = qMin<qint64>(count - 1, qMax(0, pool->maxThreadCount() - 1));
    // tryStart never queues: a job that cannot start at once would only wait for work that the
    // calling thread is doing anyway.
    for (qint64 i = 0; i < helpers; ++i) {
        if (!pool->tryStart([work] { work->drain(); }))
            break;
    }
    work->drain();
    for (qint64 finished = work->done.load(std::memory_order_acquire); finished < count;
         finished = work->done.load(std::memory_order_acquire))
        work->done.wait(finished, std::memory_order_acquire);
}
