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

template<typename Function> bool resolve(LateLibrary &library, const char *name, Function &into, QString *missing)
{
    into = reinterpret_cast<Function>(library.find(name));
    if (!into && missing->isEmpty())
        *missing = QString::fromLatin1(name);
    return into != nullptr;
}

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
    resolve(tesseract, "TessBaseAPICreate", l.baseCreate, &missing);
    resolve(tesseract, "TessBaseAPIDelete", l.baseDelete, &missing);
    resolve(tesseract, "TessBaseAPIInit2", l.init, &missing);
    resolve(tesseract, "TessBaseAPIEnd", l.end, &missing);
    resolve(tesseract, "TessBaseAPIClear", l.clear, &missing);
    resolve(tesseract, "TessBaseAPISetPageSegMode", l.setPageSegMode, &missing);
    resolve(tesseract, "TessBaseAPISetVariable", l.setVariable, &missing);
    resolve(tesseract, "TessBaseAPISetImage", l.setImage, &missing);
    resolve(tesseract, "TessBaseAPISetSourceResolution", l.setSourceResolution, &missing);
    resolve(tesseract, "TessBaseAPIRecognize", l.recognize, &missing);
    resolve(tesseract, "TessBaseAPIGetIterator", l.resultIterator, &missing);
    resolve(tesseract, "TessBaseAPIAnalyseLayout", l.analyseLayout, &missing);
    resolve(tesseract, "TessResultIteratorDelete", l.resultIteratorDelete, &missing);
    resolve(tesseract, "TessResultIteratorNext", l.resultIteratorNext, &missing);
    resolve(tesseract, "TessResultIteratorGetUTF8Text", l.resultIteratorText, &missing);
    resolve(tesseract, "TessResultIteratorConfidence", l.resultIteratorConfidence, &missing);
    resolve(tesseract, "TessResultIteratorGetPageIteratorConst", l.resultPageIterator, &missing);
    resolve(tesseract, "TessPageIteratorDelete", l.pageIteratorDelete, &missing);
    resolve(tesseract, "TessPageIteratorNext", l.pageIteratorNext, &missing);
    resolve(tesseract, "TessPageIteratorBoundingBox", l.pageIteratorBoundingBox, &missing);
    resolve(tesseract, "TessPageIteratorBlockType", l.pageIteratorBlockType, &missing);
    resolve(tesseract, "TessMonitorCreate", l.monitorCreate, &missing);
    resolve(tesseract, "TessMonitorDelete", l.monitorDelete, &missing);
    resolve(tesseract, "TessMonitorSetCancelFunc", l.monitorSetCancelFunc, &missing);
    resolve(tesseract, "TessMonitorSetCancelThis", l.monitorSetCancelThis, &missing);
    resolve(tesseract, "TessDeleteText", l.deleteText, &missing);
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
