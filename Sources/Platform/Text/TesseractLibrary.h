#pragma once

#include <QString>

#include <tesseract/capi.h>

// Tesseract's C interface, looked up in the library when text is first recognised. Linked to the
// program, Tesseract, Leptonica and the thirty-odd image libraries they use were all loaded at every
// start, though most starts read no text before the tray icon shows.
struct TesseractLibrary
{
    decltype(&::TessBaseAPICreate) baseCreate = nullptr;
    decltype(&::TessBaseAPIDelete) baseDelete = nullptr;
    decltype(&::TessBaseAPIInit2) init = nullptr;
    decltype(&::TessBaseAPIEnd) end = nullptr;
    decltype(&::TessBaseAPIClear) clear = nullptr;
    decltype(&::TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&::TessBaseAPISetVariable) setVariable = nullptr;
    decltype(&::TessBaseAPISetImage) setImage = nullptr;
    decltype(&::TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&::TessBaseAPIRecognize) recognize = nullptr;
    decltype(&::TessBaseAPIGetIterator) resultIterator = nullptr;
    decltype(&::TessBaseAPIAnalyseLayout) analyseLayout = nullptr;
    decltype(&::TessResultIteratorDelete) resultIteratorDelete = nullptr;
    decltype(&::TessResultIteratorNext) resultIteratorNext = nullptr;
    decltype(&::TessResultIteratorGetUTF8Text) resultIteratorText = nullptr;
    decltype(&::TessResultIteratorConfidence) resultIteratorConfidence = nullptr;
    decltype(&::TessResultIteratorGetPageIteratorConst) resultPageIterator = nullptr;
    decltype(&::TessPageIteratorDelete) pageIteratorDelete = nullptr;
    decltype(&::TessPageIteratorNext) pageIteratorNext = nullptr;
    decltype(&::TessPageIteratorBoundingBox) pageIteratorBoundingBox = nullptr;
    decltype(&::TessPageIteratorBlockType) pageIteratorBlockType = nullptr;
    decltype(&::TessMonitorCreate) monitorCreate = nullptr;
    decltype(&::TessMonitorDelete) monitorDelete = nullptr;
    decltype(&::TessMonitorSetCancelFunc) monitorSetCancelFunc = nullptr;
    decltype(&::TessMonitorSetCancelThis) monitorSetCancelThis = nullptr;
    decltype(&::TessDeleteText) deleteText = nullptr;
    // OpenMP's, when Tesseract was built with it.
    void (*ompSetMaxActiveLevels)(int) = nullptr;

    // The library, loaded on the first call by its fixed name (any thread); nothing, with the reason
    // in `error`, when it cannot be loaded or lacks a function.
    static const TesseractLibrary *get(QString *error = nullptr);
};
