#pragma once

#include "Framewright/Library/CaptureEditor.h"
#include "Framewright/Library/LibraryImageChange.h"
#include "FramewrightCore/Imaging/ImageFormat.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

enum class CaptureAction : int;

// The one facade through which the rest of the program reaches the capture library: storing, naming,
// opening, editing, exporting, copying, pinning, renaming, trashing and reading the text of captures.
// Cards, pins, the capture history and the library window work through it alone. Every operation that
// needs the stored state reads the record afresh by its identifier; a stored file's path comes only
// from filePath. The change signals come from it, with the library as sender. GUI thread only.
class LibraryController : public QObject
{
    Q_OBJECT

public:
    explicit LibraryController(QObject *parent = nullptr) : QObject(parent) { }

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

    // Run by the library window's capture buttons.
    virtual void setOnCapture(std::function<void(CaptureAction)> onCapture) = 0;

    // The one store of the library on disk.
    virtual const LibraryHistoryStore &store() const = 0;
    // The stored record with the item's identifier, read afresh; nothing when absent or unreadable.
    virtual std::optional<LibraryItem> current(const LibraryItem &item) const = 0;
    // The stored file of the item's current record; empty when it has none.
    virtual QString filePath(const LibraryItem &item) const = 0;
    // The decoded image of a record; a null image when it cannot be read.
    virtual QImage image(const LibraryItem &item) const = 0;
    // The human name of an item, or a dated name without one.
    virtual CaptureFileName name(const std::optional<LibraryItem> &item, const QDateTime &date) const = 0;

    // Storing and opening.
    // Stores a new image capture and names it by its content when the user asks for it; done runs on
    // this thread. `encoded`, when given, receives the PNG on this thread as soon as it is made.
    // `safekept`, when given, answers the path of the capture's safekeeping copy (safekeep), which goes
    // once the library or the unsaved folder holds the picture.
    virtual void saveNamed(const QImage &image, LibraryCaptureSource source, const std::optional<CaptureApp> &app,
        const QDateTime &createdAt, std::function<void(const SavedCapture &)> done,
        std::function<void(const QByteArray &png)> encoded = {}, QFuture<QString> safekept = {})
        = 0;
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
    virtual void finishPendingWrites(QDeadlineTimer deadline)
    {
        (void)deadline;
        Q_EMIT finishingWrites();
    }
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
    // Stores the image as a new capture dated now and opens it in the editor.
    virtual void present(const QImage &image, LibraryCaptureSource source) = 0;
    // Adds an opened image, movie or GIF file to the library and opens it; the file is read and copied
    // away from this thread, and done hears whether it was added.
    virtual void presentFile(const QString &path, LibraryCaptureSource source, std::function<void(bool)> done = {}) = 0;
    virtual void openClipboard() = 0;
    // Asks for an image or movie file and presents it.
    virtual void openFile() = 0;
    // Images to the editor, movies and GIFs to the media viewer.
    virtual void open(const LibraryItem &item) = 0;
    virtual void openMediaPreview(const LibraryItem &item) = 0;
    // Shows the library window.
    virtual void showHistory() = 0;

    // Editors.
    virtual void openEditor(const QImage &image, const std::optional<LibraryItem> &item) = 0;
    virtual bool isEditing(const QUuid &id) const = 0;
    // The newest pixels of an item: its open editor's (none while it is busy), else a pending edited
    // image, else the stored file.
    virtual std::optional<QImage> currentPixels(const LibraryItem &item) const = 0;
    // The save closure of an editor opened on the item (or on a loose image).
    virtual std::function<void(const EditorSave &)> editsSaver(const std::optional<LibraryItem> &item) = 0;
    virtual QString exportName(const std::optional<LibraryItem> &item, const QString &extension, bool edited) const = 0;

    // Export, Save As, transfer and clipboard. A path answered is where a file was written; nothing
    // means cancelled or failed, and a failure has been reported.
    // The export folder: "exportDirectory" when set, else the Desktop.
    virtual QString exportDirectory() const = 0;
    // The stored screenshot format, read afresh.
    virtual ImageFormat screenshotFormat() const = 0;
    virtual std::optional<QString> exportImage(
        const QImage &image, const QDateTime &createdAt, const std::optional<LibraryItem> &item)
        = 0;
    // The same with encoding and writing away from this thread; done runs on this thread.
    virtual void exportImageInBackground(const QImage &image, const QByteArray &png, const QDateTime &createdAt,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done)
        = 0;
    virtual std::optional<QString> exportFile(const QString &path, const QDateTime &createdAt,
        const std::optional<LibraryItem> &item, const std::optional<CaptureFileName> &captureName = std::nullopt)
        = 0;
    // A stored item copied into the export folder and announced.
    virtual std::optional<QString> saveToExportFolder(const LibraryItem &item) = 0;
    // The same, or without the notice exportFile of the item's stored file, away from this thread;
    // done runs on this thread with the path written, or nothing after the alert.
    virtual void exportFileInBackground(
        const LibraryItem &item, bool announce, std::function<void(std::optional<QString>)> done)
        = 0;
    // Save As with a format choice: the user chooses here, the file is written on the library's writer,
    // and done runs on this thread with the path written, or nothing (cancelled, or failed and alerted).
    virtual void askToSave(const QImage &image, const QDateTime &createdAt, qreal pixelsPerPoint,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done = {})
        = 0;
    // Saves a copy of a stored item where the user chooses, as above.
    virtual void askToSave(const LibraryItem &item, std::function<void(std::optional<QString>)> done = {}) = 0;
    // A file of the item under its human name, for drags and pastes.
    virtual LibraryResult<QString> namedFileForTransfer(const LibraryItem &item) = 0;
    // Puts the item's named file (and, for a picture, the picture) on the clipboard.
    virtual void copy(const LibraryItem &item) = 0;
    // Puts the files (and a picture, when given) on the clipboard.
    virtual void copyFiles(const QStringList &paths, const QImage &image = {}) = 0;
    virtual void copyImage(const QImage &image, const QByteArray &png = {}) = 0;
    // Selects the items' stored files in the file manager.
    virtual void showInFolder(const QList<LibraryItem> &items) = 0;
    // The notice of saved files, whose "Show" button reveals them.
    virtual void showSavedFiles(const QString &title, const QString &message, const QStringList &paths) = 0;
    // The failure alert "Lumatrope couldn't finish" with the text.
    virtual void reportFailure(const QString &informativeText) = 0;

    // Text.
    // The whole text of a picture, read away from this thread.
    virtual QFuture<QString> recognize(const QImage &image) = 0;
    // Reads and stores the text of a stored screenshot away from this thread; the future finishes on
    // this thread, with nothing when it could not be read.
    virtual QFuture<std::optional<QString>> recognizeText(const LibraryItem &item) = 0;
    virtual void storeOCRText(const QString &text, const LibraryItem &item, std::function<void()> done = {}) = 0;
    // Stores the texts whose items still have the file they were read from and no pending edit.
    virtual void storeOCRTexts(QHash<QUuid, LibraryOCRUpdate> texts) = 0;
    virtual void showRecognizedText(const QString &text) = 0;

    // Pins, rename, trash, notes and web search.
    // Pins the image on screen; without a frame the pin chooses its own place.
    virtual void pin(const QImage &image, const std::optional<QRect> &frame) = 0;
    virtual void rename(const LibraryItem &item) = 0;
    // Trashes the stored file, then drops the record, on the library's writer; done runs on this
    // thread with whether the record is gone.
    virtual void moveToTrash(const LibraryItem &item, std::function<void(bool trashed)> done = {}) = 0;
    // Stores an item's note (none removes it). The store may write it later, in order with the other
    // changes, while the records answer it at once; false when storing failed at once, after the
    // alert, and a later failure is signalled by noteNotStored. An item that is gone stores nothing
    // and is no failure.
    virtual bool setNote(const std::optional<QString> &note, const QUuid &id) = 0;
    // From the presenting window, when one asks; an open editor of the item searches from its own.
    virtual bool searchScreenshot(
        const LibraryItem &item, std::function<void()> onFinish = {}, QWidget *presenting = nullptr)
        = 0;

Q_SIGNALS:
    // After every change of the index made through the library.
    void FramewrightLibraryDidChange();
    // After an edited image replaced an item's file.
    void FramewrightLibraryImageDidChange(const LibraryImageChange &change);
    // When an editor opened through the library opens or closes.
    void FramewrightCaptureEditorsDidChange();
    // The program is ending: whoever holds a save back on a timer writes it now, before this returns.
    void finishingWrites();
    // A note that setNote() took could not be written (the alert follows); the record keeps the note
    // it had. `note` is the cleaned note that failed.
    void noteNotStored(const QUuid &id, const std::optional<QString> &note);
};
