#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFuture>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Putting new captures into the library: pictures, finished movies and GIFs, and their automatic
// names. The work runs on the library's writer; every answer comes back on the GUI thread.
class LibraryStoring
{
public:
    // A new capture as storing left it.
    struct SavedCapture
    {
        // The stored record; nothing when storing failed (after an alert) or the record went away
        // while it was being named.
        std::optional<LibraryItem> item;
        // The picture as PNG (empty when it could not be encoded), for the clipboard and the like.
        QByteArray png;
        // Where the picture was kept when the library could not take it.
        std::optional<QString> keptAt;
    };

    // Stores a new image capture and names it by its content when the user asks for it; done runs on
    // this thread. `app` may still be being looked up: the picture is encoded meanwhile, and its record
    // waits for the answer. `encoded`, when given, receives the PNG on this thread as soon as it is
    // made. `safekept`, when given, answers the path of the capture's safekeeping copy (safekeep),
    // which goes once the library or the unsaved folder holds the picture.
    virtual void saveNamed(const QImage &image, LibraryCaptureSource source, QFuture<std::optional<CaptureApp>> app,
        const QDateTime &createdAt, std::function<void(const SavedCapture &)> done,
        std::function<void(const QByteArray &png)> encoded = {}, QFuture<QString> safekept = {})
        = 0;
    // The same with the owner known.
    void saveNamed(const QImage &image, LibraryCaptureSource source, const std::optional<CaptureApp> &app,
        const QDateTime &createdAt, std::function<void(const SavedCapture &)> done,
        std::function<void(const QByteArray &png)> encoded = {}, QFuture<QString> safekept = {})
    {
        saveNamed(image, source, QtFuture::makeReadyFuture(app), createdAt, std::move(done), std::move(encoded),
            std::move(safekept));
    }
    // Writes the picture as it is to the private folder of pictures not yet stored, at once and apart
    // from the library's slower work, so that a capture the user has been told of survives a kill; the
    // future answers the copy's path (empty when none could be written) once it is on disk.
    virtual QFuture<QString> safekeep(const QImage &image)
    {
        (void)image;
        return QtFuture::makeReadyFuture(QString());
    }
    // The program is ending: every write that waits on a timer or a worker is finished now, within the
    // deadline. Holders of a delayed save write it when finishingWrites is signalled.
    virtual void finishPendingWrites(QDeadlineTimer deadline) = 0;
    // The program is ending and its last writes are done: the readers that name captures by their
    // content stop, so that none of them answers to a library being destroyed.
    virtual void stopReaders() { }
    // Gives a freshly stored item its automatic name on the library's writer; done runs on this thread
    // with the named item, or nothing when the item is gone or its file changed.
    virtual void finishNaming(
        const LibraryItem &item, const QStringList &lines, std::function<void(const std::optional<LibraryItem> &)> done)
        = 0;
    // Moves a finished movie or GIF into the library as a new record, its kind taken from the file, on
    // the library's writer (renamed, or copied where the library lies on another file system) and
    // announces the change; done runs on this thread with the record, or the store's error, the file
    // then left where it was.
    virtual void addMediaFileInBackground(const QString &path, LibraryCaptureSource source,
        const std::optional<CaptureApp> &app, const QDateTime &createdAt,
        std::function<void(const LibraryResult<LibraryItem> &)> done)
        = 0;

protected:
    ~LibraryStoring() = default;
};
