#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

enum class CaptureAction : int;
enum class LibraryCaptureSource;
struct LibraryItem;
class LibraryHistoryStore;

// The capture library: adding, opening and showing captures.
class LibraryController
{
public:
    virtual ~LibraryController() = default;

    // Run by the library window's capture buttons.
    virtual void setOnCapture(std::function<void(CaptureAction)> onCapture) = 0;

    // The one store of the library on disk.
    virtual const LibraryHistoryStore &store() const = 0;
    // The decoded image of a record; a null image when it cannot be read.
    virtual QImage image(const LibraryItem &item) const = 0;

    virtual void openClipboard() = 0;
    virtual void openEditor(const QImage &image, const std::optional<LibraryItem> &item) = 0;
    // Asks for an image or movie file and presents it.
    virtual void openFile() = 0;
    // Pins the image on screen; without a frame the pin chooses its own place.
    virtual void pin(const QImage &image, const std::optional<QRect> &frame) = 0;
    // Adds an opened image, movie or GIF file to the library and opens it; answers whether it was added.
    virtual bool presentFile(const QString &path, LibraryCaptureSource source) = 0;
    // Shows the library window.
    virtual void showHistory() = 0;
};
