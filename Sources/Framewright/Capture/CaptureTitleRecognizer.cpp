#include "Framewright/Capture/CaptureTitleRecognizer.h"

#include "Framewright/Capture/TitleLineOrder.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Text/TesseractTextRecognizer.h"

#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Answers one caller exactly once: with the lines when the recognition wins, with none when the
// bound wins or the work is dropped.
class OneShot
{
public:
    OneShot() { m_promise.start(); }
    ~OneShot() { finish({}); }

    QFuture<QStringList> future() { return m_promise.future(); }
    bool isFinished()
    {
        std::lock_guard lock(m_lock);
        return m_finished;
    }
    void finish(const QStringList &lines)
    {
        std::lock_guard lock(m_lock);
        if (m_finished)
            return;
        m_finished = true;
        m_promise.addResult(lines);
        m_promise.finish();
    }

private:
    std::mutex m_lock;
    bool m_finished = false;
    QPromise<QStringList> m_promise;
};

// Fires the bounds, each at its own time, from a thread of its own.
class DeadlineQueue
{
public:
    DeadlineQueue() : m_thread([this] { run(); }) { }
    ~DeadlineQueue()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        for (auto &[when, shot] : m_pending) {
            if (auto s = shot.lock())
                s->finish({});
        }
    }

    void add(Clock::time_point when, const std::shared_ptr<OneShot> &shot)
    {
        {
            std::lock_guard lock(m_lock);
            m_pending.emplace(when, shot);
        }
        m_wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(m_lock);
        while (!m_stop) {
            if (m_pending.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const auto first = m_pending.begin();
            if (Clock::now() < first->first) {
                m_wake.wait_until(lock, first->first);
                continue;
            }
            std::weak_ptr<OneShot> shot = first->second;
            m_pending.erase(first);
            lock.unlock();
            if (auto s = shot.lock())
                s->finish({});
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::weak_ptr<OneShot>> m_pending;
    bool m_stop = false;
    std::thread m_thread;
};

QStringList recognise(TextRecognizer *engine, const QImage &image)
{
    if (!engine || image.isNull())
        return {};
    const QImage scaled = CaptureTitleRecognizer::resized(image);
    // Screens show text at about 96 dots per inch of their points; the engine is told so at every image.
    const QList<RecognizedTextLine> found = engine->recognizeLines(scaled, 96);
    return TitleLineOrder::lines(TitleLineOrder::observations(found, scaled.size()));
}

} // namespace

// The worker thread with its engine, and the bounds. Held by the recogniser and, weakly, by the frame
// decodes of recordings that are still running; it never touches a caller's state after the answer.
class CaptureTitleRecognizer::Core
{
public:
    explicit Core(Environment environment) : m_environment(std::move(environment)), m_worker([this] { work(); }) { }
    ~Core() { shutdown(); }

    std::shared_ptr<OneShot> newShot()
    {
        auto shot = std::make_shared<OneShot>();
        m_deadlines.add(Clock::now() + std::chrono::milliseconds(m_environment.boundMs), shot);
        return shot;
    }

    void recognise(const std::shared_ptr<OneShot> &shot, const QImage &image)
    {
        std::lock_guard lock(m_lock);
        if (m_stop) {
            shot->finish({});
            return;
        }
        m_jobs.push_back({ shot, image });
        m_wake.notify_all();
    }

    const std::shared_ptr<FirstFrameReader> &frames() const { return m_environment.frames; }

    void shutdown()
    {
        {
            std::lock_guard lock(m_lock);
            if (m_stop)
                return;
            m_stop = true;
            if (m_engine)
                m_engine->requestCancel();
        }
        m_wake.notify_all();
        m_worker.join();
        std::deque<Job> dropped;
        {
            std::lock_guard lock(m_lock);
            dropped.swap(m_jobs);
        }
        dropped.clear(); // their callers get no lines
    }

private:
    struct Job
    {
        std::shared_ptr<OneShot> shot;
        QImage image;
    };

    void work()
    {
        // The engine is made at once, so that loading its data does not eat into the first bound.
        std::unique_ptr<TextRecognizer> engine = m_environment.engine ? m_environment.engine() : nullptr;
        std::unique_lock lock(m_lock);
        m_engine = engine.get();
        while (true) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                break;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            // A caller whose bound has passed gets nothing more; its work is skipped.
            QStringList lines;
            if (!job.shot->isFinished())
                lines = ::recognise(engine.get(), job.image);
            lock.lock();
            const bool stopping = m_stop;
            lock.unlock();
            // A recognition cut short by the shutdown answers with nothing. The answer runs the
            // caller's continuations, so no lock of ours is held.
            job.shot->finish(stopping ? QStringList() : lines);
            job = {};
            lock.lock();
        }
        m_engine = nullptr;
        lock.unlock();
        engine.reset();
    }

    Environment m_environment;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    TextRecognizer *m_engine = nullptr; // guarded by m_lock
    bool m_stop = false;
    DeadlineQueue m_deadlines;
    std::thread m_worker;
};

CaptureTitleRecognizer::Environment CaptureTitleRecognizer::standardEnvironment()
{
    Environment e;
    e.engine = []() -> std::unique_ptr<TextRecognizer> { return TesseractTextRecognizer::create(); };
    e.frames = std::make_shared<FfmpegFirstFrameReader>();
    return e;
}

CaptureTitleRecognizer::CaptureTitleRecognizer(Environment environment)
    : m_core(std::make_shared<Core>(std::move(environment)))
{ }

CaptureTitleRecognizer::~CaptureTitleRecognizer()
{
    stop();
}

void CaptureTitleRecognizer::stop()
{
    m_core->shutdown();
}

QFuture<QStringList> CaptureTitleRecognizer::lines(const QImage &image)
{
    std::shared_ptr<OneShot> shot = m_core->newShot();
    QFuture<QStringList> future = shot->future();
    m_core->recognise(shot, image);
    return future;
}

QFuture<QStringList> CaptureTitleRecognizer::linesInMedia(const QString &path)
{
    std::shared_ptr<OneShot> shot = m_core->newShot();
    QFuture<QStringList> future = shot->future();
    std::shared_ptr<FirstFrameReader> frames = m_core->frames();
    std::weak_ptr<Core> core = m_core;
    QThreadPool::globalInstance()->start([shot, frames, core, path] {
        const QImage frame = frames ? frames->firstFrame(path, maximumSide) : QImage();
        const std::shared_ptr<Core> alive = core.lock();
        if (frame.isNull() || !alive) {
            shot->finish({});
            return;
        }
        alive->recognise(shot, frame);
    });
    return future;
}

QImage CaptureTitleRecognizer::resized(const QImage &image)
{
    if (image.isNull())
        return image;
    const double s = double(maximumSide) / double(std::max(image.width(), image.height()));
    if (s >= 1.0)
        return image;
    const int width = std::max(1, int(image.width() * s));
    const int height = std::max(1, int(image.height() * s));
    const QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? image : scaled;
}
