#pragma once

#include <QFuture>
#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>

class FirstFrameReader;
class TextRecognizer;

// The text lines of a capture, ordered for naming it by its content (TitleLineOrder): of a still, or of
// the first frame of a recording file. Every answer arrives within the bound (2 s), with no lines when
// the recognition has not finished by then; a late recognition runs to its end and its lines are
// dropped. Recognitions run one at a time, in the order asked, on one worker thread that keeps its
// engine for the next image. Any thread may ask; the answer is a future, finished on a worker thread
// (attach continuations with a context object, e.g. `.then(this, …)`, to get them on the GUI thread).
class CaptureTitleRecognizer
{
public:
    static constexpr int defaultBoundMs = 2000;
    static constexpr int maximumSide = 1600;

    struct Environment
    {
        // Makes the engine, once, on the worker thread as it starts; nothing when it cannot be made.
        std::function<std::unique_ptr<TextRecognizer>()> engine;
        std::shared_ptr<FirstFrameReader> frames;
        int boundMs = defaultBoundMs;
    };
    // Tesseract with English and FFmpeg.
    static Environment standardEnvironment();

    explicit CaptureTitleRecognizer(Environment environment = standardEnvironment());
    // Stops the worker (a running recognition is asked to stop); unanswered calls get no lines.
    ~CaptureTitleRecognizer();
    CaptureTitleRecognizer(const CaptureTitleRecognizer &) = delete;
    CaptureTitleRecognizer &operator=(const CaptureTitleRecognizer &) = delete;

    QFuture<QStringList> lines(const QImage &image);
    QFuture<QStringList> linesInMedia(const QString &path);
    // Stops the worker as the destructor does, for a program that ends: what it still holds, and
    // whatever is asked later, is answered at once with no lines.
    void stop();

    // The image scaled down so that its longer side is at most 1600 pixels (each side truncated, at
    // least 1); smaller images unchanged.
    static QImage resized(const QImage &image);

    class Core;

private:
    std::shared_ptr<Core> m_core;
};
