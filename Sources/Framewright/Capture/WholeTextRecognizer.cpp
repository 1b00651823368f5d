#include "Framewright/Capture/WholeTextRecognizer.h"

#include "FramewrightCore/Text/RecognizedText.h"
#include "Platform/Text/TesseractTextRecognizer.h"

#include <QPromise>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

struct WholeTextRecognizer::Shared
{
    EngineFactory makeEngine;
    std::atomic_int made { 0 };
    std::mutex mutex;
    // One engine per worker thread, kept for the pool's life.
    std::map<std::thread::id, std::unique_ptr<TextRecognizer>> engines;

    TextRecognizer *engineForThisThread()
    {
        const std::thread::id thread = std::this_thread::get_id();
        {
            const std::lock_guard lock(mutex);
            if (auto it = engines.find(thread); it != engines.end())
                return it->second.get();
        }
        // Made outside the lock: another worker loading its own engine need not wait.
        std::unique_ptr<TextRecognizer> engine = makeEngine();
        ++made;
        const std::lock_guard lock(mutex);
        TextRecognizer *raw = engine.get();
        engines[thread] = std::move(engine);
        return raw;
    }
};

WholeTextRecognizer::WholeTextRecognizer(int threads, EngineFactory makeEngine) : m_shared(std::make_shared<Shared>())
{
    m_shared->makeEngine = makeEngine ? std::move(makeEngine) : [] {
        return std::unique_ptr<TextRecognizer>(TesseractTextRecognizer::create());
    };
    m_pool.setMaxThreadCount(std::max(1, threads));
    // Workers that expired would take their engines' worth of loading with them.
    m_pool.setExpiryTimeout(-1);
}

WholeTextRecognizer::~WholeTextRecognizer()
{
    m_pool.waitForDone();
}

int WholeTextRecognizer::enginesMade() const
{
    return m_shared->made.load();
}

QFuture<QString> WholeTextRecognizer::text(const QImage &image)
{
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> future = promise->future();
    m_pool.start([shared = m_shared, promise, image] {
        QString text;
        if (TextRecognizer *engine = shared->engineForThisThread(); engine && !image.isNull()) {
            QList<RecognizedText::Piece> pieces;
            const qreal w = image.width(), h = image.height();
            for (const RecognizedTextLine &line : engine->recognizeLines(image, 96)) {
                const QRectF b(line.box);
                pieces.append(
                    { line.text, QRectF(b.x() / w, 1 - (b.y() + b.height()) / h, b.width() / w, b.height() / h) });
            }
            text = RecognizedText::text(pieces, QSizeF(w, h));
        }
        promise->addResult(text);
        promise->finish();
    });
    return future;
}
