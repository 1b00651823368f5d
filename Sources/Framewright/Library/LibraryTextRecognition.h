#pragma once

#include <QFuture>
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <optional>

class TextRecognizer;

// The library's whole-text recognition: the text of a picture in reading order. Requests made on
// demand (a text capture, the editor, the library's "Recognize Text") run on a small pool of worker
// threads; the background reader's files run one at a time on a low-priority thread of their own.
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

private:
    QThreadPool m_onDemand;
    QThreadPool m_background;
};
