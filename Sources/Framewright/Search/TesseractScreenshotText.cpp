/*
 * Fits the Tesseract recogniser to the layout's text interface: images go in at a fixed
 * resolution, and the pixel boxes that come back are normalised by the image's size.
 */
#include "Framewright/Search/TesseractScreenshotText.h"

#include "Platform/Text/TesseractTextRecognizer.h"

namespace {

// Screenshots carry no resolution of their own; this is what a screen at a scale of one shows.
constexpr int screenPixelsPerInch = 96;

} // namespace

// Checks the engine before wrapping it, because lineBoxes and lines use it without a test for
// null.
std::unique_ptr<ScreenshotText> TesseractScreenshotText::create()
{
    std::unique_ptr<TesseractTextRecognizer> engine = TesseractTextRecognizer::create();
    if (!engine)
        return nullptr;
    return std::make_unique<TesseractScreenshotText>(std::move(engine));
}

TesseractScreenshotText::TesseractScreenshotText(std::unique_ptr<TextRecognizer> engine) : m_engine(std::move(engine))
{ }

// Defined here because deleting the engine through unique_ptr needs its full type, which the
// header only forward declares.
TesseractScreenshotText::~TesseractScreenshotText() = default;

QList<QRectF> TesseractScreenshotText::lineBoxes(const QImage &image)
{
    QList<QRectF> boxes;
    for (const QRect &box : m_engine->lineBoxes(image, screenPixelsPerInch))
        boxes << normalised(QRectF(box), image.size());
    return boxes;
}

QList<ScreenshotText::Line> TesseractScreenshotText::lines(const QImage &image)
{
    QList<Line> lines;
    for (const RecognizedTextLine &line : m_engine->recognizeLines(image, screenPixelsPerInch))
        lines << Line { line.text, normalised(QRectF(line.box), image.size()) };
    return lines;
}
