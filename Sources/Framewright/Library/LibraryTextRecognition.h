#pragma once

#include "Framewright/Library/LibraryTextReading.h"
#include "Framewright/Library/TextEngineShelf.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class TextRecognizer;

// The library's whole-text recognition: the text of a picture in reading order. Requests made on
// demand (a text capture, the editor, the library's "Recognize Text") run on a small pool of worker
// threads with engines lent from one shelf, which a text capture has loaded while its area was being
// chosen; the background reader's files run on a few lowered threads of their own, with engines lent
// from a shelf of their own. GUI thread, apart from the work it hands out.
class LibraryTextRecognition : public LibraryFileTextReading
{
public:
    // An engine stays loaded this long once nothing uses it.
    static constexpr std::chrono::milliseconds idleEngineTime { 10000 };

    // `load` makes the engines; by default Tesseract's.
    explicit LibraryTextRecognition(
        TextEngineShelf::Loader load = {}, std::chrono::milliseconds idleEngines = idleEngineTime);
    ~LibraryTextRecognition() override;

    // The image's recognised text laid out in reading order; empty when it has none.
    static QString text(const QImage &image, TextRecognizer &recognizer);

    // An on-demand request is on its way (a text capture's area is being chosen): an engine is loaded
    // for it meanwhile, unless one is loaded already.
    void prepare();
    // On demand, at user priority. An empty text when no engine can be loaded.
    QFuture<QString> recognize(const QImage &image);
    // The text of an image file for the background reader; none when the file cannot be decoded or
    // no engine can be loaded.
    QFuture<std::optional<QString>> readFile(const QString &path) override;
    // How many files the background reader reads at once: one thread each.
    int backgroundReads() const { return m_background.maxThreadCount(); }

private:
    // The background reads under way, so that the end of the program can stop them: a 4K picture
    // full of text takes Tesseract seconds, and a read that never finishes is simply done again at
    // the next start.
    struct BackgroundReads
    {
        std::mutex lock;
        bool closing = false;
        std::set<TextRecognizer *> running;
    };

    void stopBackgroundReads();
    // The image's text, or none when the end of the program stopped the read part way.
    static std::optional<QString> readUnlessStopped(
        const QImage &image, TextRecognizer &engine, BackgroundReads &reads);
    // Counts the shelves' idle time afresh (any thread).
    void engineUsed();
    void dropIdleEngines();

    QThreadPool m_onDemand;
    QThreadPool m_background;
    std::shared_ptr<TextEngineShelf> m_engines;
    // The background reads' engines are apart from the on-demand ones, so that a lowered read never
    // takes the engine a text capture has loaded for itself; there are at most as many as the reads
    // at once, each loaded on the lowered thread that first wanted it.
    std::shared_ptr<TextEngineShelf> m_backgroundEngines;
    const std::chrono::milliseconds m_idleTime;
    QTimer m_idleEngines;
    BackgroundReads m_reads;
};
