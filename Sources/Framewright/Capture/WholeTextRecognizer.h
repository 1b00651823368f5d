#pragma once

#include <QFuture>
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

class TextRecognizer;

// The whole recognised text of a picture, in reading order, for text captures and the library.
// Recognitions run on a small pool of worker threads; each thread makes its engine once, on its
// first picture, and keeps it, since loading the language data costs more than most recognitions.
// The answer is a future finished on a worker thread (attach continuations with a context object).
class WholeTextRecognizer
{
public:
    // Makes an engine on the calling worker thread; nothing when it cannot be made. Tesseract with
    // English by default.
    using EngineFactory = std::function<std::unique_ptr<TextRecognizer>()>;

    explicit WholeTextRecognizer(int threads = 2, EngineFactory makeEngine = {});
    // Waits for the recognitions under way; their answers still arrive.
    ~WholeTextRecognizer();
    WholeTextRecognizer(const WholeTextRecognizer &) = delete;
    WholeTextRecognizer &operator=(const WholeTextRecognizer &) = delete;

    QFuture<QString> text(const QImage &image);

    // How many engines the workers have made so far (each worker makes at most one).
    int enginesMade() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
};
