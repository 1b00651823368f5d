#pragma once

#include "Framewright/Services/CaptureEditor.h"

#include <QImage>

#include <memory>
#include <optional>

// Opens and shows an editor window on a picture, which the library then keeps. GUI thread only.
class CaptureEditorMaker
{
public:
    virtual ~CaptureEditorMaker() = default;

    // None when no window could be made.
    virtual std::shared_ptr<CaptureEditor> makeEditor(
        const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks)
        = 0;
};
