#pragma once

#include <QFuture>
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

class TextRecognizer;

// The library's whole-text recognition: the text of a picture in reading order. Requests made on
// demand (a text capture, the editor, the library's "Recognize Text") run on a small pool of worker
// threads; the background reader's files run on a few lowered threads of their own.
// Each worker thread keeps one Tesseract engine and reuses it for every image it reads.
class LibraryTextRecognition
{
public:
    LibraryTextRecognition();
    ~LibraryTextRecognition();

    // The image's recognised text laid out in reading order; empty when it has none.
    static QString text(const QImage &image, TextRecognizer &recognizer);

    // On demand, at user priority. An empty text when no engine can be loaded.
    QFuture<QString> recognize(const QImage &image);
    // The text of an image file for the background reader; none when the file cannot be decoded or
    // no engine can be loaded.
    QFuture<std::optional<QString>> readFile(const QString &path);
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

    QThreadPool m_onDemand;
    QThreadPool m_background;
    std::shared_ptr<BackgroundReads> m_reads = std::make_shared<BackgroundReads>();
};
