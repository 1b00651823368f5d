#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// One line of text found in an image.
struct RecognizedTextLine
{
    QString text; // as the engine reads it, without the line break that ends it
    QRect box; // pixels of the recognised image, top-left origin
    double confidence = 0.0; // 0…1

    friend bool operator==(const RecognizedTextLine &, const RecognizedTextLine &) = default;
};

// A text recogniser. An instance is used by one thread at a time; tests replace it.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;
    // The text lines of the image in the engine's reading order; empty when there is none or it fails.
    virtual QList<RecognizedTextLine> recognizeLines(const QImage &image, int pixelsPerInch) = 0;
    // Where the text lines are, without reading them (pixels, top-left origin). An engine that cannot
    // tell lines apart without reading answers with the boxes of the lines it reads.
    virtual QList<QRect> lineBoxes(const QImage &image, int pixelsPerInch)
    {
        QList<QRect> boxes;
        for (const RecognizedTextLine &line : recognizeLines(image, pixelsPerInch))
            boxes << line.box;
        return boxes;
    }
    // Asks a recognition running on another thread to stop early; safe from any thread.
    virtual void requestCancel() { }
};
