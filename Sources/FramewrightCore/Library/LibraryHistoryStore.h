#pragma once

#include "FramewrightCore/Library/LibraryChangeObserver.h"
#include "FramewrightCore/Library/LibraryFileOperations.h"
#include "FramewrightCore/Library/LibraryIndexCoding.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryStoreError.h"
#include "FramewrightCore/Storage/RegularFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// A recognised text for one record, and the file it was read from.
struct LibraryOCRUpdate
{
    QString fileName;
    QString text;
};

// What a start found left behind by a program that ended in the middle of a change.
struct LibraryLeftovers
{
    int temporaryIndexFilesRemoved = 0;
    QStringList recovered; // revision folders no record names, now in recoveredFolder
    QList<LibraryItem> returned; // captures restored from the desktop's trash, listed again
    QString recoveredFolder; // rootPath + "/Recovered"
    QString error; // why the revision folders could not be looked at (the index could not be read)
};

// Where a record's file lies, and whether the library may act on it. A file is reached only through
// real folders inside the library: the media folder, then the record's revision folder, then the file
// itself, none of them a link. A record whose name leads anywhere else is damaged: it is shown as
// such and never read, trashed, renamed, replaced or exported, whatever the name says.
struct LibraryFileLocation
{
    enum class State { present, missing, damaged };

    State state = State::damaged;
    QString path; // empty when damaged
    QString problem; // why the record is damaged, in words for the user

    bool isDamaged() const { return state == State::damaged; }
};

// Owns the capture library on disk: the root folder with the media folder "LibraryMedia" (one
// folder per stored file revision, named by a fresh upper-case UUID) and the index "history.json".
//
// The index is the only record of the library: every change reads the index afresh, changes the list
// and writes the whole index atomically and durably. Only what load() answered is kept, and answered
// again while the index file is the same one, unwritten by any copy of this store since. A stored file is
// never rewritten in place; a new picture or a new name goes into a new revision folder, written and
// flushed before the index names it, and the old revision is removed only after the index no longer
// names it. When a step fails, what the operation put on disk for the new revision is taken away and
// the index stays as it was. A damaged index is never repaired or overwritten: every read and every
// change fails until it is mended or removed. A missing index is an empty library.
//
// A record's fileName from the index is trusted only in the form "<revision folder>/<file name>"
// (exactly one separator, neither part empty, "." or ".."), and only while the revision folder is a
// real folder and the file a regular file, neither a link (locate()). Any other record still loads,
// but it is damaged: filePath() answers empty and the store never removes, links or copies its file.
//
// Everything the store makes is private to the user (captures may show anything that was on the
// screen): the root and every folder in it 0700, every file 0600.
//
// Changes run one at a time, from whichever thread, and loads may run beside them: the program loads
// on its GUI thread while its writer thread changes the library. One process writes a library: while
// another process holds the library's lock (LibraryLock), every change fails before it touches
// anything, since each change reads, changes and writes the whole index and the last writer's records
// would be the only ones.
class LibraryHistoryStore
{
public:
    explicit LibraryHistoryStore(const QString &rootPath,
        std::shared_ptr<LibraryFileOperations> files = std::make_shared<LibraryFileOperations>());

    QString rootPath() const { return m_rootPath; }
    QString mediaPath() const { return m_mediaPath; } // rootPath + "/LibraryMedia"
    QString indexPath() const { return m_indexPath; } // rootPath + "/history.json"

    // Creates the media folder with every missing folder above it.
    LibraryResult<void> prepare();

    // The records, newest first, with the notes and texts expected (expectNote(), expectOCRTexts())
    // in place of the stored ones.
    // Every window that shows the library asks after each change, so the records read last are
    // answered again while the index file has not changed.
    LibraryResult<QList<LibraryItem>> load() const;

    // Stores a PNG picture as a new record. Without a name, the capture gets the dated name of
    // createdAt in the current time zone.
    LibraryResult<LibraryItem> addImage(const QByteArray &pngData, qint64 pixelWidth, qint64 pixelHeight,
        std::optional<LibraryCaptureSource> source, const std::optional<CaptureApp> &app, const QDateTime &createdAt,
        const std::optional<CaptureFileName> &captureFileName = std::nullopt);

    // Copies a movie or GIF file (or, with a kind given, any file) into the library as a new record;
    // the source stays where it is. Without a kind, the extension decides: gif, mov, mp4, m4v; any other
    // fails with unsupportedMediaExtension before anything is made.
    LibraryResult<LibraryItem> addMediaFile(const QString &sourcePath, std::optional<LibraryMediaKind> kind,
        std::optional<LibraryCaptureSource> source, const std::optional<CaptureApp> &app, const QDateTime &createdAt,
        const std::optional<CaptureFileName> &captureFileName = std::nullopt);
    // Moves a finished movie or GIF file into the library as a new record, its kind taken from the
    // extension: renamed into its revision folder, or where the library lies on another file system
    // copied and the source removed once the index names the copy. When the library cannot take it,
    // the source is where it was, whole.
    LibraryResult<LibraryItem> moveMediaFile(const QString &sourcePath, std::optional<LibraryCaptureSource> source,
        const std::optional<CaptureApp> &app, const QDateTime &createdAt);

    // Stores recognised texts for the records whose id and fileName match (a text read from a file
    // that has since been replaced or renamed changes nothing). Answers how many records changed;
    // writes only when that is above zero.
    // `expected`, a ticket from expectOCRTexts(), lets load() stop answering those texts ahead once
    // this change has been written or has failed.
    LibraryResult<int> updateOCRTexts(const QHash<QUuid, LibraryOCRUpdate> &texts, quint64 expected = 0);
    LibraryResult<bool> updateOCRText(const QString &text, const QUuid &id, const QString &matchingFileName);

    // Sets, or with a blank note clears, a record's note. None when there is no such record.
    // `expected`, a ticket from expectNote(), lets load() stop answering that note ahead once this
    // change has been written or has failed (unless a later note of the record is expected by then).
    LibraryResult<std::optional<LibraryItem>> updateNote(
        const std::optional<QString> &note, const QUuid &id, quint64 expected = 0);

    // A note that a change queued for another thread will store: load() answers it from now on, so
    // that whoever reads the records sees what the user typed before the index holds it. Answers the
    // ticket to hand to that change's updateNote().
    quint64 expectNote(const std::optional<QString> &note, const QUuid &id);
    // Recognised texts that a change queued for another thread will store, answered by load() for the
    // records whose file they were read from: whoever looks for records that still await text does
    // not read them again meanwhile. Answers the ticket to hand to that change's updateOCRTexts().
    quint64 expectOCRTexts(const QHash<QUuid, LibraryOCRUpdate> &texts);
    // The records with the notes and texts expected now in place of theirs; touches no file, so that
    // records read earlier show what the user typed since.
    QList<LibraryItem> withExpectedChanges(QList<LibraryItem> items) const;
    // How many times any copy of this store has written the index or read it from the file (the file
    // was new to it): whoever keeps records from an earlier count reads again.
    quint64 changeCount() const { return m_loaded->writes.load() + m_loaded->fileReads.load(); }

    // Replaces a record's picture by a new PNG revision; the recognised text becomes `ocrText` (none:
    // not read yet). An automatic name loses its found title, since it may no longer fit the picture.
    // A movie or GIF record is refused with notAnImage and left as it is.
    LibraryResult<std::optional<LibraryItem>> replaceImage(const QUuid &id, const QByteArray &pngData,
        qint64 pixelWidth, qint64 pixelHeight, const std::optional<QString> &ocrText);

    // Takes a record out of the index and answers the path of its file, which stays on disk for the
    // caller to dispose of (an empty path when the record's fileName is not trusted). None when
    // there is no such record. The record is kept aside (TrashedRecords): should its file come back
    // to its place, the next sweep lists the capture again as it was.
    LibraryResult<std::optional<QString>> removeItem(const QUuid &id);

    // Gives a record's file a new name in a new revision folder (hard-linked, or copied where linking
    // fails). A manual name always applies; a date or automatic name never replaces a manual one and
    // applies only while the record's fileName still equals matchingFileName. None when the name does
    // not apply, cleans to nothing, or there is no such record.
    LibraryResult<std::optional<LibraryItem>> updateCaptureFileName(
        const CaptureFileName &name, const QUuid &id, const std::optional<QString> &matchingFileName);

    // The path of a record's file; empty when the record is damaged (see locate()).
    QString filePath(const LibraryItem &item) const;
    // Where a record's file lies, looked up through the folders on disk.
    LibraryFileLocation locate(const LibraryItem &item) const;

    // Writes the index: the records sorted newest first, encoded, written atomically and durably.
    LibraryResult<void> save(QList<LibraryItem> items);

    // Tidies up after a program that ended in the middle of a change, for the one writer at its
    // start: removes the index's own temporary files, lists again every capture whose file came back
    // from the desktop's trash to its place (the record kept when it was trashed names it), and moves
    // every other revision folder that no record names into the folder "Recovered" (a capture whose
    // record never reached the index is kept for the user, never deleted and never added back on a
    // guess). Empty revision folders hold nothing and are removed. With an index that cannot be read,
    // no folder is touched.
    LibraryLeftovers sweepLeftovers();

    // "<revision folder>/<file name>" with exactly one separator and no empty, "." or ".." part.
    static bool isTrustedFileName(const QString &fileName);

    // The observer that every store tells of its changes, for the whole process; none (the default)
    // to stop. Set it before any change runs on another thread, and keep it alive while it is set.
    static void setChangeObserver(LibraryChangeObserver *observer);

private:
    // One change while it runs: told to the change observer, and holding the other changes off unless
    // the change writes its new file before it takes them (addItem()).
    class Changing
    {
    public:
        enum class Hold { changes, nothing };
        Changing(const LibraryHistoryStore &store, const char *operation, Hold hold = Hold::changes);
        ~Changing();
        Changing(const Changing &) = delete;
        Changing &operator=(const Changing &) = delete;

    private:
        const char *m_operation;
        std::unique_lock<std::recursive_mutex> m_writing;
    };
    LibraryResult<LibraryItem> storeMediaFile(const QString &sourcePath, std::optional<LibraryMediaKind> kind,
        std::optional<LibraryCaptureSource> source, const std::optional<CaptureApp> &app, const QDateTime &createdAt,
        const std::optional<CaptureFileName> &captureFileName, bool move);
    // Fails while another process holds the library's lock.
    LibraryResult<void> checkOneWriter() const;
    // The index's bytes; an empty array when there is no index.
    LibraryResult<QByteArray> readIndexBytes() const;
    // The index as a checked document over `bytes`.
    LibraryResult<LibraryIndexDocument> readIndexDocument(QByteArray &bytes) const;
    LibraryResult<QList<LibraryItem>> readIndex() const;
    // The index read and one record looked up in it: where every change of one record starts.
    struct RecordInIndex
    {
        QList<LibraryItem> items;
        qsizetype at = -1;
        LibraryItem *record() { return at < 0 ? nullptr : &items[at]; }
    };
    LibraryResult<RecordInIndex> readRecord(const QUuid &id) const;
    // Reads the index and hands `change` the record with that id, as `change(RecordInIndex &, LibraryItem &)`;
    // it answers what the change comes to. None, and `change` is not called, when there is no such record.
    template<typename T, typename Change>
    LibraryResult<std::optional<T>> changeRecord(const QUuid &id, Change &&change);
    // Adds one record to the index as it is on disk, the others written back untouched.
    LibraryResult<void> appendRecord(const LibraryItem &item);
    // Fails, before anything is made, when the media folder cannot be made or the index cannot be taken.
    LibraryResult<void> checkReadyForNewRecord();
    LibraryResult<void> writeIndex(
        const std::function<std::optional<LibraryStoreError>(const AtomicFile::Sink &)> &encode);
    LibraryResult<QString> makeFileName(const CaptureFileName &name, const QString &extension);
    // Creates a new revision's file with `create` and makes it durable with its folders.
    LibraryResult<void> storeNewFile(
        const QString &fileName, const std::function<AtomicFile::Result(const QString &path)> &create);
    // Fails when the index cannot be read or checked.
    LibraryResult<void> checkIndexDocument() const;
    // Stores the new record's file and adds the record to the index; on any failure the new revision
    // is removed and the index stays as it was.
    LibraryResult<LibraryItem> addItem(
        const LibraryItem &item, const std::function<AtomicFile::Result(const QString &path)> &create);
    // A record's file moved to a new revision: the new file stored, the changed index saved, then the old
    // revision removed; on any failure the new revision is removed and the index stays as it was.
    LibraryResult<void> moveToNewRevision(const QString &newFileName, const QString &oldFileName,
        const std::function<AtomicFile::Result(const QString &path)> &create, QList<LibraryItem> items);
    void removeOldRevision(const QString &fileName) const;
    void discardNewRevision(const QString &fileName) const;
    static QString normalizedExtension(const QString &extension);
    static LibraryResult<LibraryMediaKind> kindForMediaFile(const QString &path);

    // What identifies one state of the index file: another file, or one written again, differs in
    // at least one of these.
    using IndexStamp = RegularFile::Stamp;
    // Nothing when the index's place cannot be looked at.
    std::optional<IndexStamp> indexStamp() const;
    // load(), or what the last read found while a write is under way and `mayAnswerLast`: the writer
    // reads the new index back itself and every window asks again once the change is done.
    LibraryResult<QList<LibraryItem>> loadIndex(bool mayAnswerLast) const;

    // The records load() read last, shared by the copies of a store (they work on one index). A write
    // through any copy counts in `writes`: a file's times may not move between two writes close
    // together, and a new file may take the old one's inode.
    struct LoadedIndex
    {
        std::atomic<quint64> writes = 0;
        std::atomic<quint64> fileReads = 0;
        // Writes under way through any copy, from before the file is replaced until the writer has read
        // the new index back.
        std::atomic<int> writing = 0;
        std::mutex lock;
        std::optional<IndexStamp> stamp;
        quint64 writesBefore = 0;
        QList<LibraryItem> items;
        // Notes queued but not written yet, by record: the newest one's ticket and cleaned text.
        struct ExpectedNote
        {
            quint64 ticket = 0;
            std::optional<QString> note;
        };
        QHash<QUuid, ExpectedNote> expectedNotes;
        // Texts queued but not written yet, by record.
        struct ExpectedText
        {
            quint64 ticket = 0;
            LibraryOCRUpdate update;
        };
        QHash<QUuid, ExpectedText> expectedTexts;
        quint64 tickets = 0;
    };
    // The records with the expected notes and texts in place; under the loaded index's lock.
    QList<LibraryItem> withExpected(QList<LibraryItem> items) const;

    QString m_rootPath;
    QString m_mediaPath;
    QString m_indexPath;
    std::shared_ptr<LibraryFileOperations> m_files;
    // Changes read, change and write the whole index: one at a time, from whichever thread. A new
    // record's file is written before this is taken (addItem()), so that holding it costs an index
    // write, not a picture's or a movie's.
    std::shared_ptr<std::recursive_mutex> m_writing = std::make_shared<std::recursive_mutex>();
    std::shared_ptr<LoadedIndex> m_loaded = std::make_shared<LoadedIndex>();
};
