#pragma once

#include "Framewright/Services/LibraryController.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <optional>

class PreferencesStore;

// The one facade through which the program stores, names and opens captures: it wraps the library's
// history store (nothing else writes to it), names captures by their content when the user asks for
// it, exports and copies them, and posts "FramewrightLibraryDidChange" after every change of the index
// it makes. Every operation that needs the stored state reads the record afresh by its identifier.
// GUI thread only.
class CaptureLibrary : public QObject, public LibraryController
{
    Q_OBJECT

public:
    // What the library asks of the rest of the program; missing entries do nothing. The editor, the
    // pins, the media viewer and the library window arrive with later parts of the program.
    struct Environment
    {
        // A modal warning "Lumatrope couldn't finish" with the informative text.
        std::function<void(const QString &informativeText)> alert;
        std::function<void(const QString &title, const QString &message, const QString &symbol)> notice;
        std::function<void(const QString &path)> showSaved;
        // The text lines of a picture or of the first frame of a movie or GIF, for naming by content;
        // they answer within their own bound.
        std::function<QFuture<QStringList>(const QImage &)> titleLines;
        std::function<QFuture<QStringList>(const QString &path)> mediaTitleLines;
        // The whole recognised text of a picture, in reading order.
        std::function<QFuture<QString>(const QImage &)> recognizeText;
        std::function<void(const QString &text)> showRecognizedText;
        std::function<void(const QImage &, const std::optional<LibraryItem> &)> openEditor;
        std::function<void(const QImage &, const std::optional<QRect> &frame)> pin;
        std::function<void(const LibraryItem &)> openMedia;
        std::function<void()> showLibraryWindow;
        // Asks for an image or movie file; empty when the user cancels.
        std::function<QString()> chooseFile;
    };

    CaptureLibrary(Environment environment, const PreferencesStore &preferences, const QString &rootPath,
        QObject *parent = nullptr);
    // Waits for the writes under way, so that none is cut short.
    ~CaptureLibrary() override;

    // The shell's view of the library.
    void setOnCapture(std::function<void(CaptureAction)> onCapture) override { m_onCapture = std::move(onCapture); }
    const std::function<void(CaptureAction)> &onCapture() const { return m_onCapture; }
    const LibraryHistoryStore &store() const override { return m_store; }
    QImage image(const LibraryItem &item) const override;
    void openClipboard() override;
    void openEditor(const QImage &image, const std::optional<LibraryItem> &item) override;
    void openFile() override;
    void pin(const QImage &image, const std::optional<QRect> &frame) override;
    bool presentFile(const QString &path, LibraryCaptureSource source) override;
    void showHistory() override;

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

    // Stores a new image capture and, with "nameCapturesByContent" on, names it from its window title
    // or its text. Encoding and writing run on the library's writer thread; done runs on this thread.
    // A picture the library cannot take is kept in the private temporary folder and named in the alert.
    void saveNamed(const QImage &image, LibraryCaptureSource source, const std::optional<CaptureApp> &app,
        const QDateTime &createdAt, std::function<void(const SavedCapture &)> done);
    // Gives a freshly stored item its automatic name; nothing when the item is gone or its file changed.
    std::optional<LibraryItem> finishNaming(const LibraryItem &item, const QStringList &lines);
    // Stores the image as a new capture dated now and opens it in the editor.
    void present(const QImage &image, LibraryCaptureSource source);
    // The stored record with the item's identifier, read afresh; nothing when absent or unreadable.
    std::optional<LibraryItem> current(const LibraryItem &item) const;
    CaptureFileName name(const std::optional<LibraryItem> &item, const QDateTime &date) const;
    void open(const LibraryItem &item);
    void openMediaPreview(const LibraryItem &item);

    // The export folder: "exportDirectory" when set, else the Desktop.
    QString exportDirectory() const;
    // The folder and name, or the name with " 2", " 3" … before the extension: the first that is free.
    static QString uniqueURL(const QString &folder, const QString &name);
    // Writes the image in the screenshot format into the export folder under its human name; the
    // path written, or nothing (a write failure has been reported).
    std::optional<QString> exportImage(
        const QImage &image, const QDateTime &createdAt, const std::optional<LibraryItem> &item);
    // The same off this thread: encoding and writing run on a worker (png, when given, is the picture
    // already encoded as PNG); done receives the path written, or nothing after the alert.
    void exportImageInBackground(const QImage &image, const QByteArray &png, const QDateTime &createdAt,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done);
    // Puts the image on the clipboard, replacing what was there. With its PNG bytes, other programs
    // get those as they are instead of a new encoding on this thread when they paste.
    void copyImage(const QImage &image, const QByteArray &png = {});

    // Text captures.
    QFuture<QString> recognize(const QImage &image);
    // Stores the text on the writer thread; the change is announced when it is written.
    void storeOCRText(const QString &text, const LibraryItem &item, std::function<void()> done = {});
    void showRecognizedText(const QString &text);

    // The words of a store failure for the user.
    static QString describe(const LibraryStoreError &error);

Q_SIGNALS:
    // The index changed: an item was added, renamed, named, read or removed.
    void FramewrightLibraryDidChange();

public:
    // The folder that keeps pictures the library could not take.
    static QString unsavedFolder();

private:
    void postDidChange();
    void stored(const LibraryResult<LibraryItem> &added, const QByteArray &png, const QImage &image,
        const std::optional<CaptureApp> &app, bool naming, std::function<void(const SavedCapture &)> done);
    void fail(const QString &sentence, const std::optional<LibraryStoreError> &error = std::nullopt);
    bool namingByContent() const;

    Environment m_environment;
    const PreferencesStore &m_preferences;
    LibraryHistoryStore m_store;
    // One writer thread: the index is read, changed and written whole, so writes must not overlap.
    QThreadPool m_writer;
    std::function<void(CaptureAction)> m_onCapture;
};
