#pragma once

#include "FramewrightSearch/Layout/ScreenshotText.h"

#include <memory>

class TextRecognizer;

// The screenshot layout's text through Tesseract: line boxes from its layout analysis, lines read by
// its recogniser, each converted once into the layout's normalised boxes. One per worker thread.
class TesseractScreenshotText final : public ScreenshotText
{
public:
    // Nothing when Tesseract's language data cannot be loaded (the layout then decides on colours).
    static std::unique_ptr<ScreenshotText> create();
    explicit TesseractScreenshotText(std::unique_ptr<TextRecognizer> engine);
    ~TesseractScreenshotText() override;

    QList<QRectF> lineBoxes(const QImage &image) override;
    QList<Line> lines(const QImage &image) override;

private:
    std::unique_ptr<TextRecognizer> m_engine;
};
