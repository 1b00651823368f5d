#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
enum class CaptureAction : int;

// What the library shows: the windows captures open in, the library window, pins, the web search, and
// the library's notices and alerts. GUI thread only.
class LibraryPresenting
{
public:
    // Run by the library window's capture buttons.
    virtual void setOnCapture(std::function<void(CaptureAction)> onCapture) = 0;
    // Stores the image as a new capture dated now and opens it in the editor.
    virtual void present(const QImage &image, LibraryCaptureSource source) = 0;
    // Adds an opened image, movie or GIF file to the library and opens it; the file is read and copied
    // away from this thread, and done hears whether it was added.
    virtual void presentFile(const QString &path, LibraryCaptureSource source, std::function<void(bool)> done = {}) = 0;
    // Files handed over together (a start's arguments, a later start's): each is presented as
    // presentFile presents it, and those that could not be added are told in one alert.
    virtual void presentFiles(const QStringList &paths, LibraryCaptureSource source) = 0;
    virtual void openClipboard() = 0;
    // Asks for an image or movie file and presents it.
    virtual void openFile() = 0;
    // Images to the editor, movies and GIFs to the media viewer.
    virtual void open(const LibraryItem &item) = 0;
    virtual void openMediaPreview(const LibraryItem &item) = 0;
    // Shows the library window.
    virtual void showHistory() = 0;
    // Pins the image on screen; without a frame the pin chooses its own place.
    virtual void pin(const QImage &image, const std::optional<QRect> &frame) = 0;
    // From the presenting window, when one asks; an open editor of the item searches from its own.
    virtual bool searchScreenshot(
        const LibraryItem &item, std::function<void()> onFinish = {}, QWidget *presenting = nullptr)
        = 0;
    // Selects the items' stored files in the file manager.
    virtual void showInFolder(const QList<LibraryItem> &items) = 0;
    // The notice of saved files, whose "Show" button reveals them.
    virtual void showSavedFiles(const QString &title, const QString &message, const QStringList &paths) = 0;
    // The failure alert "Lumatrope couldn't finish" with the text.
    virtual void reportFailure(const QString &informativeText) = 0;

protected:
    ~LibraryPresenting() = default;
};
