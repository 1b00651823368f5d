#include "Framewright/Library/LibraryTextRecognition.h"

#include "FramewrightCore/Text/RecognizedText.h"
#include "Platform/Process/MemoryTrim.h"
#include "Platform/Text/TesseractTextRecognizer.h"

#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace {

// The engine of the calling worker thread, loaded at its first use; none when it cannot be loaded.
TextRecognizer *threadEngine()
{
    thread_local std::unique_ptr<TesseractTextRecognizer> engine;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        engine = TesseractTextRecognizer::create();
    }
    return engine.get();
}

} // namespace

LibraryTextRecognition::LibraryTextRecognition()
{
    // Engines are costly to load: threads stay for the whole run instead of expiring when idle.
    m_onDemand.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    m_onDemand.setExpiryTimeout(-1);
    m_background.setMaxThreadCount(1);
    m_background.setExpiryTimeout(-1);
    m_background.setThreadPriority(QThread::LowestPriority);
}

LibraryTextRecognition::~LibraryTextRecognition()
{
    m_onDemand.waitForDone();
    m_background.waitForDone();
}

QString LibraryTextRecognition::text(const QImage &image, TextRecognizer &recognizer)
{
    if (image.isNull())
        return {};
    QList<RecognizedText::Piece> pieces;
    const qreal width = image.width(), height = image.height();
    // The layout takes boxes normalised to the image with the origin at the bottom left.
    for (const RecognizedTextLine &line : recognizer.recognizeLines(image, 96)) {
        const QRectF box(line.box);
        pieces.append({ line.text,
            QRectF(
                box.x() / width, 1 - (box.y() + box.height()) / height, box.width() / width, box.height() / height) });
    }
    return RecognizedText::text(pieces, QSizeF(width, height));
}

QFuture<QString> LibraryTextRecognition::recognize(const QImage &image)
{
    return QtConcurrent::run(&m_onDemand, [image] {
        TextRecognizer *engine = threadEngine();
        return engine ? text(image, *engine) : QString();
    });
}

QFuture<std::optional<QString>> LibraryTextRecognition::readFile(const QString &path)
{
    return QtConcurrent::run(&m_background, [path]() -> std::optional<QString> {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        TextRecognizer *engine = threadEngine();
        if (image.isNull() || !engine)
            return std::nullopt;
        const QString read = text(image, *engine);
        // Reading a 4K picture leaves tens of megabytes in this worker's arena: they go back to the
        // system here, after each picture, so that a finished run leaves none behind.
        MemoryTrim::releaseFreeMemory();
        return read;
    });
}
