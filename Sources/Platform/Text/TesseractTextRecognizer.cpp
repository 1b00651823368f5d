#include "Platform/Text/TesseractTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <dlfcn.h>

namespace {

// What OMP_THREAD_LIMIT=1 would do. libgomp reads that variable only once, as it loads with Tesseract
// before main() runs, and Tesseract asks for its thread counts explicitly, which overrides
// omp_set_num_threads(); with no parallel region allowed to be active, every region runs on the
// thread that meets it. The call is looked up at run time because only Tesseract links libgomp (and a
// Tesseract built without OpenMP has nothing to limit).
void keepOpenMpToOneThread()
{
    using SetMaxActiveLevels = void (*)(int);
    if (auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
        set(0);
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer() : m_api(std::make_unique<tesseract::TessBaseAPI>())
{ }

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    if (m_api)
        m_api->End();
}

std::unique_ptr<TesseractTextRecognizer> TesseractTextRecognizer::create(
    const QString &language, const QString &dataPath)
{
    keepOpenMpToOneThread();
    std::unique_ptr<TesseractTextRecognizer> recognizer(new TesseractTextRecognizer);
    const QByteArray path = dataPath.toLocal8Bit();
    const QByteArray lang = language.toUtf8();
    if (recognizer->m_api->Init(path.isEmpty() ? nullptr : path.constData(), lang.constData(), tesseract::OEM_LSTM_ONLY)
        != 0)
        return nullptr;
    recognizer->m_api->SetPageSegMode(tesseract::PSM_AUTO);
    // Tesseract reports its own doubts on stderr; they mean nothing to our users.
    recognizer->m_api->SetVariable("debug_file", "/dev/null");
    return recognizer;
}

QList<RecognizedTextLine> TesseractTextRecognizer::recognizeLines(const QImage &image, int pixelsPerInch)
{
    QList<RecognizedTextLine> lines;
    if (image.isNull() || image.width() < 3 || image.height() < 3)
        return lines;
    m_cancel.store(false);
    QImage grey;
    if (!setImage(image, pixelsPerInch, grey))
        return lines;

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void *self, int) { return static_cast<std::atomic_bool *>(self)->load(); };
    monitor.cancel_this = &m_cancel;
    if (m_api->Recognize(&monitor) != 0 || m_cancel.load()) {
        m_api->Clear();
        return lines;
    }
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (it) {
        const auto level = tesseract::RIL_TEXTLINE;
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(level));
            if (!text)
                continue;
            QString line = QString::fromUtf8(text.get());
            while (line.endsWith(QLatin1Char('\n')))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!it->BoundingBox(level, &left, &top, &right, &bottom))
                continue;
            RecognizedTextLine r;
            r.text = line;
            r.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            r.confidence = qBound(0.0, double(it->Confidence(level)) / 100.0, 1.0);
            lines.append(r);
        } while (it->Next(level));
    }
    m_api->Clear();
    return lines;
}

bool TesseractTextRecognizer::setImage(const QImage &image, int pixelsPerInch, QImage &grey)
{
    keepOpenMpToOneThread();
    grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return false;
    m_api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // SetImage forgets the resolution; without it Tesseract guesses, and guesses badly for screens.
    m_api->SetSourceResolution(pixelsPerInch > 0 ? pixelsPerInch : 96);
    return true;
}

QList<QRect> TesseractTextRecognizer::lineBoxes(const QImage &image, int pixelsPerInch)
{
    QList<QRect> boxes;
    if (image.isNull() || image.width() < 3 || image.height() < 3)
        return boxes;
    QImage grey; // must outlive the analysis, which reads its pixels
    if (!setImage(image, pixelsPerInch, grey))
        return boxes;
    std::unique_ptr<tesseract::PageIterator> it(m_api->AnalyseLayout());
    if (it) {
        const auto level = tesseract::RIL_TEXTLINE;
        do {
            if (!PTIsTextType(it->BlockType()))
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (it->BoundingBox(level, &left, &top, &right, &bottom) && right > left && bottom > top)
                boxes << QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        } while (it->Next(level));
    }
    m_api->Clear();
    return boxes;
}
