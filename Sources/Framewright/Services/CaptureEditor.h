#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

class QWidget;

// What an editor hands back to the library: its rendered edits (`now` when the editor closes or the
// program quits, else an autosave), or the unedited image and the item's text when the user throws
// away edits that were already autosaved.
struct EditorEdits
{
    QImage image;
    bool now = false;
};
struct EditorOriginal
{
    QImage image;
    std::optional<QString> text;
};
using EditorSave = std::variant<EditorEdits, EditorOriginal>;

// An editor window opened through the library, as the library sees it.
class CaptureEditor
{
public:
    virtual ~CaptureEditor() = default;

    // The item it was opened with; none for an image outside the library.
    virtual std::optional<LibraryItem> item() const = 0;
    // Its picture now, edits included; none while it is busy.
    virtual std::optional<QImage> currentPixels() const = 0;
    virtual void bringForward() = 0;
    // Starts the web search of its current picture; whether one started.
    virtual bool searchScreenshot(std::function<void()> onFinish) = 0;
    // The program is ending: edits still waiting for their autosave are handed over at once.
    virtual void savePendingEdits() { }
};

// What the library gives an editor it opens. Each closure holds the library weakly.
struct CaptureEditorHooks
{
    std::function<void(const QImage &)> onPin;
    std::function<QFuture<QString>(const QImage &, const std::optional<LibraryItem> &)> onOCR;
    std::function<void(const EditorSave &)> onSave;
    // The file name of a copy, from the extension and whether the picture carries edits.
    std::function<QString(const QString &extension, bool edited)> exportName;
    // Called by the editor as it closes.
    std::function<void(CaptureEditor *)> onClose;
    // Searches the web for the picture as it now looks, from the editor's window (where the search's
    // panel comes up, and whose closing stops the search); whether a search started.
    std::function<bool(const QImage &, QWidget *presenting, std::function<void()> onFinish)> onSearch;
    // The capture those searches run for, to follow and stop them by; null when none is given.
    QUuid searchID;
};
