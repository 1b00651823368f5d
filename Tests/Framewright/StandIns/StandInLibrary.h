/*
 * Serves the shell's library calls in tests by combining real reads of a library folder with fixed
 * answers. One store backs rootPath, store and records, so the shell and the test read the same
 * records. The methods with a body here drop what they are given. Where they take a done callback,
 * they run it on the caller's thread before they return, so a caller must have its own state ready
 * before it makes the call.
 */
#pragma once

#include "Framewright/Library/ExportBatch.h"
#include "Framewright/Services/LibraryController.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

class StandInJournal;

// Stand-in of the library for the shell's tests: it reads the real library folder (so that "the last
// screenshot" is the real one) but adds nothing to it, so presentFile answers false: the file was not
// added. What the shell does not reach answers nothing and changes nothing.
class StandInLibraryController : public LibraryController
{
public:
    // Public, so that a test can call it to play a capture request. It is empty until setOnCapture
    // runs, and calling an empty std::function throws.
    std::function<void(CaptureAction)> onCapture;
    // The file work of batch exports, which write for real into exportDirectory().
    ExportBatch::Io batchIo = ExportBatch::Io::standard();

    StandInLibraryController(StandInJournal &journal, const QString &rootPath);

    void setOnCapture(std::function<void(CaptureAction)> callback) override { onCapture = std::move(callback); }
    QString rootPath() const override { return m_store.rootPath(); }
    // The store over the real folder, for tests that look at what was written.
    const LibraryHistoryStore &store() const { return m_store; }
    // Read from the real library folder on every call: the shell's tests look at what another program wrote.
    LibraryResult<QList<LibraryItem>> records() const override { return m_store.load(); }
    LibraryFileLocation location(const LibraryItem &item) const override;
    void imageInBackground(const LibraryItem &item, std::function<void(const QImage &)> done) override;
    void openClipboard() override;
    void openEditor(const QImage &image, const std::optional<LibraryItem> &item) override;
    void openFile() override;
    void pin(const QImage &image, const std::optional<QRect> &frame) override;
    void presentFile(const QString &path, LibraryCaptureSource source, std::function<void(bool)> done) override;
    void presentFiles(const QStringList &paths, LibraryCaptureSource source) override;
    // Moves into the store over the test's library root away from this thread, as the program's
    // library does.
    void addMediaFileInBackground(const QString &path, LibraryCaptureSource source,
        const std::optional<CaptureApp> &app, const QDateTime &createdAt,
        std::function<void(const LibraryResult<LibraryItem> &)> done) override;
    void showHistory() override;

    std::optional<LibraryItem> current(const LibraryItem &item) const override;
    CaptureFileName name(const std::optional<LibraryItem> &item, const QDateTime &date) const override;
    using LibraryStoring::saveNamed;
    // Ignores the picture and both futures and answers at once with a default SavedCapture. done
    // is called unchecked, so it must not be empty. The using line above keeps the base's other
    // saveNamed overloads callable on this class, which the override would otherwise hide.
    void saveNamed(const QImage &, LibraryCaptureSource, QFuture<std::optional<CaptureApp>>, const QDateTime &,
        std::function<void(const SavedCapture &)> done, std::function<void(const QByteArray &)>,
        QFuture<QString>) override
    {
        done(SavedCapture {});
    }
    void finishNaming(
        const LibraryItem &, const QStringList &, std::function<void(const std::optional<LibraryItem> &)> done) override
    {
        done(std::nullopt);
    }
    void present(const QImage &, LibraryCaptureSource) override { }
    void open(const LibraryItem &) override { }
    void openMediaPreview(const LibraryItem &) override { }
    bool isEditing(const QUuid &) const override { return false; }
    void currentPixels(const LibraryItem &, std::function<void(const std::optional<QImage> &)> done) override
    {
        done(std::nullopt);
    }
    // Returns a callable that does nothing rather than an empty function, so the saver can be
    // called without testing it first.
    std::function<void(const EditorSave &)> editsSaver(const std::optional<LibraryItem> &) override
    {
        return [](const EditorSave &) {};
    }
    QString exportName(const std::optional<LibraryItem> &, const QString &, bool) const override { return {}; }
    QString exportDirectory() const override { return {}; }
    ImageFormat screenshotFormat() const override { return ImageFormat::png; }
    // No file is written, and nullopt in place of a path tells the caller so. done must be
    // callable here and in exportFileInBackground.
    void exportImageInBackground(const QImage &, const QByteArray &, const QDateTime &,
        const std::optional<LibraryItem> &, std::function<void(std::optional<QString>)> done) override
    {
        done(std::nullopt);
    }
    void exportFileInBackground(const LibraryItem &, bool, std::function<void(std::optional<QString>)> done) override
    {
        done(std::nullopt);
    }
    // Written away from this thread, as the program's library does.
    void exportBatchInBackground(QList<ExportJob> jobs, std::function<void(const ExportResults &)> done) override;
    // Answers nullopt without opening a dialog. Here done may be empty, as it may in the overload
    // below, in storeOCRText and in moveToTrash.
    void askToSave(const QImage &, const QDateTime &, qreal, const std::optional<LibraryItem> &,
        std::function<void(std::optional<QString>)> done) override
    {
        if (done)
            done(std::nullopt);
    }
    void askToSave(const LibraryItem &, std::function<void(std::optional<QString>)> done) override
    {
        if (done)
            done(std::nullopt);
    }
    // Gives one failure per item, so the answer is as long as the request and can be matched to it
    // by position: three items give three errors, an empty list gives an empty list. done runs
    // once, after the loop.
    void namedFilesForTransfer(
        const QList<LibraryItem> &items, std::function<void(const QList<LibraryResult<QString>> &)> done) override
    {
        QList<LibraryResult<QString>> files;
        for (qsizetype i = 0; i < items.size(); ++i)
            files.append(LibraryStoreError::fileSystem(QStringLiteral("The stand-in hands out no files.")));
        done(files);
    }
    void copy(const LibraryItem &) override { }
    void copyItems(const QList<LibraryItem> &) override { }
    void copyFiles(const QStringList &, const QImage &) override { }
    void copyImage(const QImage &, const QByteArray &) override { }
    void showInFolder(const QList<LibraryItem> &) override { }
    void showSavedFiles(const QString &, const QString &, const QStringList &) override { }
    void reportFailure(const QString &) override { }
    QFuture<QString> recognize(const QImage &) override { return QtFuture::makeReadyFuture(QString()); }
    // The future is already finished, so waiting on it does not block. It holds nullopt, where
    // recognize above holds an empty string.
    QFuture<std::optional<QString>> recognizeText(const LibraryItem &) override
    {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
    // done runs although the text is dropped, so a caller that continues from it is not left
    // waiting.
    void storeOCRText(const QString &, const LibraryItem &, std::function<void()> done) override
    {
        if (done)
            done();
    }
    void storeOCRTexts(QHash<QUuid, LibraryOCRUpdate>) override { }
    void showRecognizedText(const QString &) override { }
    // Each call makes a new claim and never returns null, so two callers can hold one at the same
    // time. Nothing is remembered about them, and textReadingClaimed below stays false.
    std::shared_ptr<TextReadingClaim> claimTextReading() override
    {
        return std::make_shared<TextReadingClaim>(nullptr, nullptr);
    }
    bool textReadingClaimed(const LibraryItem &) const override { return false; }
    void rename(const LibraryItem &) override { }
    void moveToTrash(const LibraryItem &, std::function<void(bool)> done) override
    {
        if (done)
            done(false);
    }
    // Reports success, unlike the refusals around it, but stores nothing: a later records() does
    // not show the note.
    bool setNote(const std::optional<QString> &, const QUuid &) override { return true; }
    bool searchScreenshot(const LibraryItem &, std::function<void()>, QWidget *) override { return false; }

private:
    QImage image(const LibraryItem &item) const;
    // Held by reference, so the journal must outlive this controller.
    StandInJournal &m_journal;
    LibraryHistoryStore m_store;
};
