#include "Platform/Text/TesseractLibrary.h"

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

template<typename Function> bool resolve(void *handle, const char *name, Function &into, QString *missing)
{
    into = reinterpret_cast<Function>(dlsym(handle, name));
    if (!into && missing->isEmpty())
        *missing = QString::fromLatin1(name);
    return into != nullptr;
}

Loaded load()
{
    Loaded loaded;
    // Loaded for good: the engines made from it live until the program ends.
    const QByteArray name = "libtesseract.so." + QByteArray::number(TESSERACT_MAJOR_VERSION);
    void *handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.error = QStringLiteral("Tesseract could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    TesseractLibrary &l = loaded.library;
    QString missing;
    resolve(handle, "TessBaseAPICreate", l.baseCreate, &missing);
    resolve(handle, "TessBaseAPIDelete", l.baseDelete, &missing);
    resolve(handle, "TessBaseAPIInit2", l.init, &missing);
    resolve(handle, "TessBaseAPIEnd", l.end, &missing);
    resolve(handle, "TessBaseAPIClear", l.clear, &missing);
    resolve(handle, "TessBaseAPISetPageSegMode", l.setPageSegMode, &missing);
    resolve(handle, "TessBaseAPISetVariable", l.setVariable, &missing);
    resolve(handle, "TessBaseAPISetImage", l.setImage, &missing);
    resolve(handle, "TessBaseAPISetSourceResolution", l.setSourceResolution, &missing);
    resolve(handle, "TessBaseAPIRecognize", l.recognize, &missing);
    resolve(handle, "TessBaseAPIGetIterator", l.resultIterator, &missing);
    resolve(handle, "TessBaseAPIAnalyseLayout", l.analyseLayout, &missing);
    resolve(handle, "TessResultIteratorDelete", l.resultIteratorDelete, &missing);
    resolve(handle, "TessResultIteratorNext", l.resultIteratorNext, &missing);
    resolve(handle, "TessResultIteratorGetUTF8Text", l.resultIteratorText, &missing);
    resolve(handle, "TessResultIteratorConfidence", l.resultIteratorConfidence, &missing);
    resolve(handle, "TessResultIteratorGetPageIteratorConst", l.resultPageIterator, &missing);
    resolve(handle, "TessPageIteratorDelete", l.pageIteratorDelete, &missing);
    resolve(handle, "TessPageIteratorNext", l.pageIteratorNext, &missing);
    resolve(handle, "TessPageIteratorBoundingBox", l.pageIteratorBoundingBox, &missing);
    resolve(handle, "TessPageIteratorBlockType", l.pageIteratorBlockType, &missing);
    resolve(handle, "TessMonitorCreate", l.monitorCreate, &missing);
    resolve(handle, "TessMonitorDelete", l.monitorDelete, &missing);
    resolve(handle, "TessMonitorSetCancelFunc", l.monitorSetCancelFunc, &missing);
    resolve(handle, "TessMonitorSetCancelThis", l.monitorSetCancelThis, &missing);
    resolve(handle, "TessDeleteText", l.deleteText, &missing);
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
