#pragma once

#include "Framewright/Services/CaptureEditor.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>
#include <QUuid>

#include <functional>
#include <optional>

// The editors opened on captures, and the pixels they hold that the library has not written yet.
class LibraryEditing
{
public:
    virtual void openEditor(const QImage &image, const std::optional<LibraryItem> &item) = 0;
    virtual bool isEditing(const QUuid &id) const = 0;
    // The newest pixels of an item: its open editor's (none while it is busy), else a pending edited
    // image, both answered at once, else the stored file, read away from this thread. done runs on
    // this thread.
    virtual void currentPixels(const LibraryItem &item, std::function<void(const std::optional<QImage> &)> done) = 0;
    // The save closure of an editor opened on the item (or on a loose image).
    virtual std::function<void(const EditorSave &)> editsSaver(const std::optional<LibraryItem> &item) = 0;

protected:
    ~LibraryEditing() = default;
};
