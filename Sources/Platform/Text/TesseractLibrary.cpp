#include "Platform/Text/TesseractLibrary.h"

#include "FramewrightCore/Loading/LateLibrary.h"

#include <QByteArray>

#include <tesseract/version.h>

#include <dlfcn.h>

namespace {

struct Loaded
{
    TesseractLibrary library;
    QString error;
    bool ok = false;
};

Loaded load()
{
    Loaded loaded;
    // Loaded for good: the engines made from it live until the program ends.
    static LateLibrary tesseract(
        QStringLiteral("Tesseract"), { "libtesseract.so." + QByteArray::number(TESSERACT_MAJOR_VERSION) });
    if (!tesseract.load(&loaded.error))
        return loaded;
    TesseractLibrary &l = loaded.library;
    QString missing;
    tesseract.resolve("TessBaseAPICreate", l.baseCreate, &missing);
    tesseract.resolve("TessBaseAPIDelete", l.baseDelete, &missing);
    tesseract.resolve("TessBaseAPIInit2", l.init, &missing);
    tesseract.resolve("TessBaseAPIEnd", l.end, &missing);
    tesseract.resolve("TessBaseAPIClear", l.clear, &missing);
    tesseract.resolve("TessBaseAPISetPageSegMode", l.setPageSegMode, &missing);
    tesseract.resolve("TessBaseAPISetVariable", l.setVariable, &missing);
    tesseract.resolve("TessBaseAPISetImage", l.setImage, &missing);
    tesseract.resolve("TessBaseAPISetSourceResolution", l.setSourceResolution, &missing);
    tesseract.resolve("TessBaseAPIRecognize", l.recognize, &missing);
    tesseract.resolve("TessBaseAPIGetIterator", l.resultIterator, &missing);
    tesseract.resolve("TessBaseAPIAnalyseLayout", l.analyseLayout, &missing);
    tesseract.resolve("TessResultIteratorDelete", l.resultIteratorDelete, &missing);
    tesseract.resolve("TessResultIteratorNext", l.resultIteratorNext, &missing);
    tesseract.resolve("TessResultIteratorGetUTF8Text", l.resultIteratorText, &missing);
    tesseract.resolve("TessResultIteratorConfidence", l.resultIteratorConfidence, &missing);
    tesseract.resolve("TessResultIteratorGetPageIteratorConst", l.resultPageIterator, &missing);
    tesseract.resolve("TessPageIteratorDelete", l.pageIteratorDelete, &missing);
    tesseract.resolve("TessPageIteratorNext", l.pageIteratorNext, &missing);
    tesseract.resolve("TessPageIteratorBoundingBox", l.pageIteratorBoundingBox, &missing);
    tesseract.resolve("TessPageIteratorBlockType", l.pageIteratorBlockType, &missing);
    tesseract.resolve("TessMonitorCreate", l.monitorCreate, &missing);
    tesseract.resolve("TessMonitorDelete", l.monitorDelete, &missing);
    tesseract.resolve("TessMonitorSetCancelFunc", l.monitorSetCancelFunc, &missing);
    tesseract.resolve("TessMonitorSetCancelThis", l.monitorSetCancelThis, &missing);
    tesseract.resolve("TessDeleteText", l.deleteText, &missing);
    if (!missing.isEmpty()) {
        loaded.error = QStringLiteral("Tesseract has no %1.").arg(missing);
        return loaded;
    }
    // libgomp came in with Tesseract, if Tesseract uses it; it is not visible to a global look-up.
    if (void *openMp = dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD)) {
        l.ompSetMaxActiveLevels = reinterpret_cast<void (*)(int)>(dlsym(openMp, "omp_set_max_active_levels"));
        dlclose(openMp); // only the reference RTLD_NOLOAD added
    }
    loaded.ok = true;
    return loaded;
}

} // namespace

const TesseractLibrary *TesseractLibrary::get(QString *error)
{
    static const Loaded loaded = load();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.library : nullptr;
}
