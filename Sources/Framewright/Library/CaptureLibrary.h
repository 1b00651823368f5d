#pragma once

#include "Framewright/Library/CaptureEditorMaker.h"
#include "Framewright/Library/LibraryAlerts.h"
#include "Framewright/Library/LibraryDialogs.h"
#include "Framewright/Library/LibraryExport.h"
#include "Framewright/Library/LibraryStoreQueue.h"
#include "Framewright/Library/LibraryTextReading.h"
#include "Framewright/Library/LibraryTextStore.h"
#include "Framewright/Library/LibraryTransfers.h"
#include "Framewright/Services/CaptureEditor.h"
#include "Framewright/Services/LibraryController.h"
#include "Framewright/Services/LibraryImageChange.h"
#include "Framewright/Services/MediaTitleReading.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightCore/Imaging/ImageFormat.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PreferencesStore;

// The whole library as the program puts it together: it stores new captures and names them by their
// content when the user asks for it, keeps the editors opened on them, renames, trashes and notes them,
// and signals FramewrightLibraryDidChange after every change of the index it makes. Exporting, the
// clipboard, recognised text and the alerts are parts of their own (LibraryExport, LibraryTransfers,
// LibraryTextStore, LibraryAlerts) that it hands that work to. Every change is written by the store's
// one writer thread (LibraryStoreQueue), one after another in the order it was asked for, and every job
// there reads the record afresh by its identifier; here the records and their files' places are known
// from the writer's last read, never read from the disk. GUI thread only.
class CaptureLibrary : public LibraryController
{
    Q_OBJECT

public:
    // What the library asks of the rest of the program; a missing part does nothing, and a missing
    // dialog is a cancelled one. What it tells the program goes out through its signals. The editor,
    // the pins and the media viewer arrive with later parts of the program.
    struct Environment
    {
        LibraryDialogs *dialogs = nullptr;
        // The lines that name a capture by its content, of a picture and of a movie or GIF; without
        // them it keeps its dated name.
        LibraryTitleReading *titles = nullptr;
        MediaTitleReading *mediaTitles = nullptr;
        LibraryTextRecognizing *recognizer = nullptr;
        // Opens and shows editor windows; without it openEditor only signals editorWanted.
        CaptureEditorMaker *editors = nullptr;
        // The web search of a screenshot. The presenting window places the search's panel, and its
        // closing stops the search. The library may outlive it, and then finds no search to start.
        QPointer<ScreenshotSearchController> search;
        // PNG bytes of an edited image, made away from the GUI thread; none when encoding fails.
        // Without it the library encodes on its own thread pool.
        std::function<QFuture<std::optional<QByteArray>>(const QImage &)> encodePNG;
        // Moves a file to the desktop trash. Without it UserTrash (the user's own trash) does.
        std::function<bool(const QString &path, QString *error)> trash;
        // "Lumatrope Transfers" in the private temporary folder; without it Paths names it.
        std::function<QString()> transferFolder;
    };

    CaptureLibrary(Environment environment, const PreferencesStore &preferences, const QString &rootPath,
        QObject *parent = nullptr);
    // Waits for the writes under way, so that none is cut short.
    ~CaptureLibrary() override;

    // The shell's view of the library.
    void setOnCapture(std::function<void(CaptureAction)> onCapture) override { m_onCapture = std::move(onCapture); }
    const std::function<void(CaptureAction)> &onCapture() const { return m_onCapture; }
    QString rootPath() const override { return m_queue.store().rootPath(); }
    LibraryResult<QList<LibraryItem>> records() const override { return m_queue.knownRecords(); }
    LibraryFileLocation location(const LibraryItem &item) const override { return m_queue.known().location(item); }
    bool recordsKnown() const override { return m_recordsKnown; }
    // The store on disk, for tests that look at what was written.
    const LibraryHistoryStore &store() const { return m_queue.store(); }
    void imageInBackground(const LibraryItem &item, std::function<void(const QImage &)> done) override;
    void openClipboard() override;
    void openEditor(const QImage &image, const std::optional<LibraryItem> &item) override;
    void openFile() override;
    void pin(const QImage &image, const std::optional<QRect> &frame) override;
    void presentFile(const QString &path, LibraryCaptureSource source, std::function<void(bool)> done = {}) override;
    void presentFiles(const QStringList &paths, LibraryCaptureSource source) override;
    // Copies the file into the library on this thread; the source stays.
    LibraryResult<LibraryItem> addMediaFile(const QString &path, LibraryCaptureSource source,
        const std::optional<CaptureApp> &app, const QDateTime &createdAt);
    void addMediaFileInBackground(const QString &path, LibraryCaptureSource source,
        const std::optional<CaptureApp> &app, const QDateTime &createdAt,
        std::function<void(const LibraryResult<LibraryItem> &)> done) override;
    void showHistory() override;

    // Stores a new image capture and, with "nameCapturesByContent" on, names it from its window title
    // or its text. Encoding and writing run on the library's writer thread; done runs on this thread.
    // A picture the library cannot take is kept in the private temporary folder and named in the alert.
    // `encoded`, when given, receives the PNG on this thread as soon as it is made, while the file is
    // still being written, so that the clipboard need not wait for the disk.
    // `safekept` (safekeep) is let go on the writer as soon as the library or the unsaved folder holds
    // the picture. The writer waits for `app` after the encoding, before it writes the record.
    void saveNamed(const QImage &image, LibraryCaptureSource source, QFuture<std::optional<CaptureApp>> app,
        const QDateTime &createdAt, std::function<void(const SavedCapture &)> done,
        std::function<void(const QByteArray &png)> encoded = {}, QFuture<QString> safekept = {}) override;
    using LibraryStoring::saveNamed;
    // On a thread of its own, so that it never waits behind the writer's encoding.
    QFuture<QString> safekeep(const QImage &image) override;
    // Tidies what an interrupted run left (RecoveredCaptures) as the writer's next job, so that it ends
    // before any save asked after it starts; announce hears on this thread what was kept in "Recovered".
    // The sweep reads the index into the store's memory: once the answer has come, no read of the
    // records waits on the disk.
    QFuture<void> sweepLeftovers(std::function<void(const QStringList &recovered)> announce);
    // Has the open editors save what waits for their autosave and signals finishingWrites (notes write
    // what their timers hold back), writes the edited pictures still being encoded at once, then waits
    // for the writer's queue until the deadline.
    void finishPendingWrites(QDeadlineTimer deadline) override;
    void stopReaders() override;
    // Tests hold the library's background work at a named point ("store": before a new capture is
    // stored; "edits": before an edited picture is encoded) to end the program while it is pending.
    static void setPauseHookForTesting(std::function<void(const char *point)> hook);
    // Gives a freshly stored item its automatic name; nothing when the item is gone or its file changed.
    void finishNaming(const LibraryItem &item, const QStringList &lines,
        std::function<void(const std::optional<LibraryItem> &)> done) override;
    // Stores the image as a new capture dated now and opens it in the editor.
    void present(const QImage &image, LibraryCaptureSource source) override;
    // The same under a name of its own (a file's), which naming by content leaves alone.
    void present(const QImage &image, LibraryCaptureSource source, const std::optional<CaptureFileName> &name);
    std::optional<LibraryItem> current(const LibraryItem &item) const override;
    CaptureFileName name(const std::optional<LibraryItem> &item, const QDateTime &date) const override;
    void open(const LibraryItem &item) override;
    void openMediaPreview(const LibraryItem &item) override;

    // Editors and image changes.
    bool isEditing(const QUuid &id) const override;
    // The newest pixels of an item: its open editor's (none while it is busy), else a pending edited
    // image, else the stored file.
    void currentPixels(const LibraryItem &item, std::function<void(const std::optional<QImage> &)> done) override;
    std::function<void(const EditorSave &)> editsSaver(const std::optional<LibraryItem> &item) override;
    // Replaces an item's stored picture, at once or in the background; of several background saves of
    // one item only the newest lands, and an immediate one supersedes them all.
    void replaceImage(const QUuid &id, const QImage &image, bool now, const std::optional<QString> &ocrText);
    bool hasPendingSave(const QUuid &id) const { return m_pendingSaves.contains(id); }
    QString exportName(const std::optional<LibraryItem> &item, const QString &extension, bool edited) const override
    {
        return m_export.exportName(item, extension, edited);
    }

    // Export, Save As, transfer and clipboard: the export and transfer parts do the work.
    QString exportDirectory() const override { return m_export.exportDirectory(); }
    ImageFormat screenshotFormat() const override { return m_export.screenshotFormat(); }
    void exportFileInBackground(
        const LibraryItem &item, bool announce, std::function<void(std::optional<QString>)> done) override
    {
        m_export.exportFileInBackground(item, announce, std::move(done));
    }
    void exportBatchInBackground(QList<ExportJob> jobs, std::function<void(const ExportResults &)> done) override
    {
        m_export.exportBatchInBackground(std::move(jobs), std::move(done));
    }
    void askToSave(const QImage &image, const QDateTime &createdAt, qreal pixelsPerPoint,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done = {}) override
    {
        m_export.askToSave(image, createdAt, pixelsPerPoint, item, std::move(done));
    }
    void askToSave(const LibraryItem &item, std::function<void(std::optional<QString>)> done = {}) override
    {
        m_export.askToSave(item, std::move(done));
    }
    void exportImageInBackground(const QImage &image, const QByteArray &png, const QDateTime &createdAt,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done) override
    {
        m_export.exportImageInBackground(image, png, createdAt, item, std::move(done));
    }
    void namedFilesForTransfer(
        const QList<LibraryItem> &items, std::function<void(const QList<LibraryResult<QString>> &)> done) override
    {
        m_transfers.namedFilesForTransfer(items, std::move(done));
    }
    void copy(const LibraryItem &item) override { m_transfers.copy(item); }
    void copyItems(const QList<LibraryItem> &items) override { m_transfers.copyItems(items); }
    void copyFiles(const QStringList &paths, const QImage &image = {}) override { m_transfers.copyFiles(paths, image); }
    void copyImage(const QImage &image, const QByteArray &png = {}) override { m_transfers.copyImage(image, png); }
    void showInFolder(const QList<LibraryItem> &items) override;
    const PreferencesStore &preferences() const { return m_preferences; }
    // The notice of saved files, whose "Show" button reveals them all.
    void showSavedFiles(const QString &title, const QString &message, const QStringList &paths) override;
    // Shows the failure alert "Lumatrope couldn't finish" with the text.
    void reportFailure(const QString &informativeText) override { m_alerts.fail(informativeText); }

    // Text captures, read and stored by the text part.
    QFuture<QString> recognize(const QImage &image) override { return m_texts.recognize(image); }
    QFuture<std::optional<QString>> recognizeText(const LibraryItem &item) override
    {
        return m_texts.recognizeText(item);
    }
    void storeOCRText(const QString &text, const LibraryItem &item, std::function<void()> done = {}) override
    {
        m_texts.storeOCRText(text, item, std::move(done));
    }
    void storeOCRTexts(QHash<QUuid, LibraryOCRUpdate> texts) override { m_texts.storeOCRTexts(std::move(texts)); }
    void showRecognizedText(const QString &text) override { m_texts.showRecognizedText(text); }
    std::shared_ptr<TextReadingClaim> claimTextReading() override { return m_texts.claimTextReading(); }
    bool textReadingClaimed(const LibraryItem &item) const override { return m_texts.textReadingClaimed(item); }

    // Rename, trash, notes and web search.
    // Asks for the name here; the store takes it on the writer thread and the change is announced
    // when it is written.
    void rename(const LibraryItem &item) override;
    // Trashes the stored file, then drops the record, on the writer thread after every change queued
    // before it; a failure is alerted.
    void moveToTrash(const LibraryItem &item, std::function<void(bool trashed)> done = {}) override;
    // Queued on the writer thread; always true (a failed write is signalled and alerted later).
    bool setNote(const std::optional<QString> &note, const QUuid &id) override;
    bool searchScreenshot(
        const LibraryItem &item, std::function<void()> onFinish = {}, QWidget *presenting = nullptr) override;

    // The folder that keeps pictures the library could not take.
    static QString unsavedFolder();

Q_SIGNALS:
    // showHistory: the program opens the library window, which is made after the library.
    void libraryWindowWanted();
    // A modal warning "Lumatrope couldn't finish" with the informative text.
    void alertWanted(const QString &informativeText);
    void noticeWanted(const QString &title, const QString &message, const QString &symbol);
    // The notice of one saved file.
    void savedNoticeWanted(const QString &path);
    // A notice of saved files whose "Show" button reveals them.
    void savedFilesNoticeWanted(const QString &title, const QString &message, const QStringList &paths);
    // Selects the files in the file manager.
    void revealWanted(const QStringList &paths);
    void recognizedTextWanted(const QString &text);
    // Every editor the library opens, before the editor maker makes its window.
    void editorWanted(const QImage &image, const std::optional<LibraryItem> &item);
    void pinWanted(const QImage &image, const std::optional<QRect> &frame);
    // Plays a movie or GIF of this library in the media viewer.
    void mediaWanted(const LibraryItem &item, LibraryController *library);

private:
    void storeImage(const QImage &image, LibraryCaptureSource source, QFuture<std::optional<CaptureApp>> app,
        const QDateTime &createdAt, const std::optional<CaptureFileName> &name,
        std::function<void(const SavedCapture &)> done, std::function<void(const QByteArray &png)> encoded = {},
        QFuture<QString> safekept = {});
    // Replaces the item's picture on the writer; an empty png is encoded there.
    void writeImage(const QByteArray &png, const QImage &image, const QUuid &id, const std::optional<QString> &ocrText);
    void forgetPendingPixels(const QUuid &id);
    // Adds one file and opens it; answer hears why it was refused (the words may be empty), or nothing.
    void presentOne(const QString &path, LibraryCaptureSource source,
        std::function<void(const std::optional<QString> &refusal)> answer);
    // Opens a movie or GIF just added from a file, once named.
    void openAdded(const LibraryItem &item);
    // Stores edited pixels from outside the library as a new item on the writer; done hears its id.
    void addEditedImage(const QImage &image, std::function<void(const std::optional<QUuid> &)> done);
    void closeEditor(CaptureEditor *editor);
    std::shared_ptr<CaptureEditor> editorFor(const QUuid &id) const;
    void postDidChange();
    // A new snapshot of the records has come from the writer.
    void recordsRead();
    void stored(const LibraryResult<LibraryItem> &added, const std::optional<QString> &keptAt, const QByteArray &png,
        const QImage &image, const std::optional<CaptureApp> &app, bool naming,
        std::function<void(const SavedCapture &)> done);
    bool namingByContent() const;

    Environment m_environment;
    // Whether the library was given a web search at all, which may end before the library does.
    const bool m_searchGiven;
    const PreferencesStore &m_preferences;
    // The store and its one writer thread, and the parts that take a share of the work.
    LibraryStoreQueue m_queue;
    LibraryAlerts m_alerts;
    LibraryExport m_export;
    LibraryTransfers m_transfers;
    LibraryTextStore m_texts;
    // The safekeeping copies of new captures, which the shutter waits for.
    QThreadPool m_safekeeper;
    // The start-up sweep, which safekeeping waits for.
    QFuture<QStringList> m_swept;
    // The encodings of edited pictures saved in the background: the library waits for them as it
    // goes, so that none answers to a library that is gone.
    QThreadPool m_encoder;
    std::function<void(CaptureAction)> m_onCapture;
    std::vector<std::shared_ptr<CaptureEditor>> m_editors;
    // A background save of edited pixels while they are encoded; a quit writes it at once.
    struct PendingSave
    {
        QUuid token; // of the newest background write that may land
        QImage image;
        std::optional<QString> ocrText;
    };
    QHash<QUuid, PendingSave> m_pendingSaves; // by item
    QHash<QUuid, QImage> m_pendingSearchImages; // item → edited pixels not yet written
    QHash<QUuid, int> m_writesUnderWay; // item → picture writes queued on the writer
    bool m_recordsKnown = false; // the writer's first read has come
    bool m_sweepPending = false; // the start-up sweep has not answered yet
};
