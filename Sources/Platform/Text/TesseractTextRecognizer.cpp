#include "Platform/Text/TesseractTextRecognizer.h"

#include "Platform/Text/TesseractLibrary.h"

#include <cstdlib>

namespace {

// What OMP_THREAD_LIMIT=1 would do. libgomp reads that variable only once, as it loads with
// Tesseract, and Tesseract asks for its thread counts explicitly, which overrides
// omp_set_num_threads(); with no parallel region allowed to be active, every region runs on the
// thread that meets it. A Tesseract built without OpenMP has nothing to limit.
void keepOpenMpToOneThread(const TesseractLibrary &library)
{
    if (library.ompSetMaxActiveLevels)
        library.ompSetMaxActiveLevels(0);
}

// Text Tesseract hands out, given back to it.
struct TesseractText
{
    const TesseractLibrary &library;
    char *text = nullptr;
    ~TesseractText()
    {
        if (text)
            library.deleteText(text);
    }
};

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(const TesseractLibrary &library)
    : m_library(library), m_api(library.baseCreate())
{ }

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    if (m_api) {
        m_library.end(m_api);
        m_library.baseDelete(m_api);
    }
}

std::unique_ptr<TesseractTextRecognizer> TesseractTextRecognizer::create(
    const QString &language, const QString &dataPath)
{
    const TesseractLibrary *library = TesseractLibrary::get();
    if (!library)
        return nullptr;
    keepOpenMpToOneThread(*library);
    std::unique_ptr<TesseractTextRecognizer> recognizer(new TesseractTextRecognizer(*library));
    if (!recognizer->m_api)
        return nullptr;
    const QByteArray path = dataPath.toLocal8Bit();
    const QByteArray lang = language.toUtf8();
    if (library->init(
            recognizer->m_api, path.isEmpty() ? nullptr : path.constData(), lang.constData(), tesseract::OEM_LSTM_ONLY)
        != 0)
        return nullptr;
    library->setPageSegMode(recognizer->m_api, tesseract::PSM_AUTO);
    // Tesseract reports its own doubts on stderr; they mean nothing to our users.
    library->setVariable(recognizer->m_api, "debug_file", "/dev/null");
    return recognizer;
}

QList<RecognizedTextLine> TesseractTextRecognizer::recognizeLines(const QImage &image, int pixelsPerInch)
{
    const TesseractLibrary &t = m_library;
    QList<RecognizedTextLine> lines;
    if (image.isNull() || image.width() < 3 || image.height() < 3)
        return lines;
    m_cancel.store(false);
    QImage grey;
    if (!setImage(image, pixelsPerInch, grey))
        return lines;

    std::unique_ptr<ETEXT_DESC, decltype(t.monitorDelete)> monitor(t.monitorCreate(), t.monitorDelete);
    if (!monitor)
        return lines;
    t.monitorSetCancelFunc(
        monitor.get(), [](void *self, int) { return static_cast<std::atomic_bool *>(self)->load(); });
    t.monitorSetCancelThis(monitor.get(), &m_cancel);
    if (t.recognize(m_api, monitor.get()) != 0 || m_cancel.load()) {
        t.clear(m_api);
        return lines;
    }
    std::unique_ptr<TessResultIterator, decltype(t.resultIteratorDelete)> it(
        t.resultIterator(m_api), t.resultIteratorDelete);
    if (it) {
        const auto level = tesseract::RIL_TEXTLINE;
        do {
            const TesseractText text { t, t.resultIteratorText(it.get(), level) };
            if (!text.text)
                continue;
            QString line = QString::fromUtf8(text.text);
            while (line.endsWith(QLatin1Char('\n')))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!t.pageIteratorBoundingBox(t.resultPageIterator(it.get()), level, &left, &top, &right, &bottom))
                continue;
            RecognizedTextLine r;
            r.text = line;
            r.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            r.confidence = qBound(0.0, double(t.resultIteratorConfidence(it.get(), level)) / 100.0, 1.0);
            lines.append(r);
        } while (t.resultIteratorNext(it.get(), level));
    }
    t.clear(m_api);
    return lines;
}

bool TesseractTextRecognizer::setImage(const QImage &image, int pixelsPerInch, QImage &grey)
{
    keepOpenMpToOneThread(m_library);
    grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return false;
    m_library.setImage(m_api, grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // SetImage forgets the resolution; without it Tesseract guesses, and guesses badly for screens.
    m_library.setSourceResolution(m_api, pixelsPerInch > 0 ? pixelsPerInch : 96);
    return true;
}

QList<QRect> TesseractTextRecognizer::lineBoxes(const QImage &image, int pixelsPerInch)
{
    const TesseractLibrary &t = m_library;
    QList<QRect> boxes;
    if (image.isNull() || image.width() < 3 || image.height() < 3)
        return boxes;
    QImage grey; // must outlive the analysis, which reads its pixels
    if (!setImage(image, pixelsPerInch, grey))
        return boxes;
    std::unique_ptr<TessPageIterator, decltype(t.pageIteratorDelete)> it(t.analyseLayout(m_api), t.pageIteratorDelete);
    if (it) {
        const auto level = tesseract::RIL_TEXTLINE;
        do {
            if (!PTIsTextType(t.pageIteratorBlockType(it.get())))
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (t.pageIteratorBoundingBox(it.get(), level, &left, &top, &right, &bottom) && right > left
                && bottom > top)
                boxes << QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        } while (t.pageIteratorNext(it.get(), level));
    }
    t.clear(m_api);
    return boxes;
}
