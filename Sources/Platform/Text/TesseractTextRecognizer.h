#pragma once

#include "Platform/Text/TextRecognizer.h"

#include <atomic>
#include <memory>

namespace tesseract {
class TessBaseAPI;
}
struct TesseractLibrary;

// Tesseract with its LSTM engine. The engine is loaded once and reused for every image; it is not
// thread-safe, so each worker thread makes its own. Each recognition keeps to its own thread: Debian's
// Tesseract spreads its network over OpenMP threads that spin while they wait, which beside our other
// work (and other programs) only adds contention.
class TesseractTextRecognizer final : public TextRecognizer
{
public:
    // Nothing when Tesseract or the language data cannot be loaded. `dataPath` empty: Tesseract's
    // own search (TESSDATA_PREFIX or the installed data).
    static std::unique_ptr<TesseractTextRecognizer> create(
        const QString &language = QStringLiteral("eng"), const QString &dataPath = {});
    ~TesseractTextRecognizer() override;

    // Set from another thread to stop a recognition that is running; cleared at the next image.
    void requestCancel() override { m_cancel.store(true); }

    QList<RecognizedTextLine> recognizeLines(const QImage &image, int pixelsPerInch) override;
    // Tesseract's layout analysis alone, which finds the lines without running the recogniser on them.
    QList<QRect> lineBoxes(const QImage &image, int pixelsPerInch) override;

private:
    explicit TesseractTextRecognizer(const TesseractLibrary &library);
    // Hands the image to Tesseract in grey; false when there is nothing to look at.
    bool setImage(const QImage &image, int pixelsPerInch, QImage &grey);
    const TesseractLibrary &m_library;
    tesseract::TessBaseAPI *m_api = nullptr;
    std::atomic_bool m_cancel { false };
};
