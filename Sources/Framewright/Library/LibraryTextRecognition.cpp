#include "Framewright/Library/LibraryTextRecognition.h"

#include "FramewrightCore/Concurrency/ThreadNice.h"
#include "FramewrightCore/Geometry/Rects.h"
#include "FramewrightCore/Text/RecognizedText.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Process/MemoryTrim.h"
#include "Platform/Text/TesseractTextRecognizer.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <pthread.h>

namespace {

// Idle workers end after this long.
constexpr int idleWorkerMs = 5000;

// How often the end of the program repeats its request to stop a background read.
constexpr int cancelRepeatMs = 20;

// How far below the rest of the program the background reads run: at the lowest nice a read weighs
// about a sixtieth of a normal thread, so it takes only what the user's own work leaves idle.
constexpr int backgroundNiceOffset = 19;

// A thread of the background pool lowers itself at its first read and stays lowered; its name tells
// it apart in the system's process lists.
void lowerBackgroundThread()
{
    if (ThreadNice::lowerThisThreadOnce(backgroundNiceOffset))
        pthread_setname_np(pthread_self(), "text reader");
}

TextEngineShelf::Loader tesseractEngines()
{
    return []() -> std::unique_ptr<TextRecognizer> { return TesseractTextRecognizer::create(); };
}

} // namespace

LibraryTextRecognition::LibraryTextRecognition(TextEngineShelf::Loader load, std::chrono::milliseconds idleEngines)
    : m_idleTime(idleEngines)
{
    if (!load)
        load = tesseractEngines();
    m_engines = std::make_shared<TextEngineShelf>(load);
    m_backgroundEngines = std::make_shared<TextEngineShelf>(std::move(load));
    m_onDemand.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    m_onDemand.setExpiryTimeout(idleWorkerMs);
    // One file at a time: each engine reading a 4K screen holds tens of megabytes and a processor for
    // seconds, and a burst of captures read four at once held 345 MiB and four processors for minutes.
    // The background reading may fall behind a burst; it catches up while the machine is idle.
    m_background.setMaxThreadCount(1);
    m_background.setExpiryTimeout(idleWorkerMs);
    m_idleEngines.setSingleShot(true);
    m_idleEngines.setInterval(m_idleTime);
    QObject::connect(&m_idleEngines, &QTimer::timeout, &m_idleEngines, [this] { dropIdleEngines(); });
}

LibraryTextRecognition::~LibraryTextRecognition()
{
    stopBackgroundReads();
    m_onDemand.waitForDone();
}

void LibraryTextRecognition::engineUsed()
{
    // The timer belongs to the thread that made the recognition; workers ask that thread to restart it.
    QMetaObject::invokeMethod(&m_idleEngines, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void LibraryTextRecognition::dropIdleEngines()
{
    // An engine given back just now, whose restart of the timer is still on its way, stays.
    const TextEngineShelf::Clock::time_point before = TextEngineShelf::Clock::now() - m_idleTime / 2;
    m_onDemand.start([engines = m_engines, backgroundEngines = m_backgroundEngines, before] {
        // What the engines and their last readings leave free, in whichever worker's arena, goes back
        // to the system with them.
        const int dropped = engines->dropIdleSince(before) + backgroundEngines->dropIdleSince(before);
        if (dropped > 0)
            MemoryTrim::releaseFreeMemory();
    });
}

void LibraryTextRecognition::stopBackgroundReads()
{
    {
        std::lock_guard lock(m_reads.lock);
        m_reads.closing = true;
    }
    m_background.clear();
    // An engine clears its cancel request as a read begins: ask again until the read has ended.
    while (!m_background.waitForDone(cancelRepeatMs)) {
        std::lock_guard lock(m_reads.lock);
        for (TextRecognizer *engine : m_reads.running)
            engine->requestCancel();
    }
}

QString LibraryTextRecognition::text(const QImage &image, TextRecognizer &recognizer)
{
    if (image.isNull())
        return {};
    QList<RecognizedText::Piece> pieces;
    const qreal width = image.width(), height = image.height();
    // The layout takes boxes normalised to the image with the origin at the bottom left.
    for (const RecognizedTextLine &line : recognizer.recognizeLines(image, 96))
        pieces.append({ line.text, Rects::normalizedFlippedY(line.box, QSizeF(width, height)) });
    return RecognizedText::text(pieces, QSizeF(width, height));
}

void LibraryTextRecognition::prepare()
{
    m_onDemand.start([this] {
        m_engines->prepare();
        engineUsed();
    });
}

QFuture<QString> LibraryTextRecognition::recognize(const QImage &image)
{
    return QtConcurrent::run(&m_onDemand, [this, image] {
        QString read;
        {
            const TextEngineShelf::Loan engine = m_engines->borrow();
            if (engine.get())
                read = text(image, *engine.get());
        }
        engineUsed();
        // A full screen's recognition leaves tens of megabytes free in this worker's arena. They go back
        // to the system beside the answer, not ahead of it.
        m_onDemand.start([] { MemoryTrim::releaseFreeMemory(); });
        return read;
    });
}

QFuture<std::optional<QString>> LibraryTextRecognition::readFile(const QString &path)
{
    // The pool's threads end before the recognition does (stopBackgroundReads).
    return QtConcurrent::run(&m_background, [this, path]() -> std::optional<QString> {
        std::optional<QString> read;
        {
            // The engine loads before the thread is lowered: a load cannot be stopped, and the end of the
            // program waits for it, which at the lowest priority on a busy machine took minutes.
            const TextEngineShelf::Loan engine = m_backgroundEngines->borrow();
            if (!engine.get())
                return std::nullopt;
            lowerBackgroundThread();
            // Through the program's one reader of capture files: only a regular file, opened without
            // waiting. The engine reads grey pixels: the decoded colours (33 MB for a 4K screen) go before
            // it starts, rather than waiting beside it for seconds.
            const QImage image = MediaReader::readImage(path).convertToFormat(QImage::Format_Grayscale8);
            if (image.isNull())
                return std::nullopt;
            read = readUnlessStopped(image, *engine.get(), m_reads);
        }
        engineUsed();
        // Reading a 4K picture leaves tens of megabytes in this worker's arena: they go back to the
        // system here, after each picture, so that a finished run leaves none behind.
        if (read)
            MemoryTrim::releaseFreeMemory();
        return read;
    });
}

std::optional<QString> LibraryTextRecognition::readUnlessStopped(
    const QImage &image, TextRecognizer &engine, BackgroundReads &reads)
{
    {
        std::lock_guard lock(reads.lock);
        if (reads.closing)
            return std::nullopt;
        reads.running.insert(&engine);
    }
    const QString read = text(image, engine);
    std::lock_guard lock(reads.lock);
    reads.running.erase(&engine);
    // A read stopped part way is no reading: the picture stays unread, to be read again.
    if (reads.closing)
        return std::nullopt;
    return read;
}
