/*
 * Tests the store that keeps captures on disk as an index file of records and a media folder with
 * a revision folder for each stored file. Each test gets an isolated environment and a store that
 * works through FaultyFiles, which can fail or hold back a chosen step. Snapshots taken before and
 * after an operation show whether a failed change left a trace, and run() lets tables pair
 * operations with faults. The program is also its own child process: main() can hold the library's
 * lock or keep changing the library until it is killed.
 */
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibraryIndexCoding.h"
#include "FramewrightCore/Library/LibraryLocation.h"
#include "FramewrightCore/Library/LibraryLock.h"
#include "FramewrightCore/Library/TrashedRecords.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/MainThreadLibraryChanges.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSet>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace {

// Both pictures have the same length and differ only in the last word, so a test has to compare
// contents to tell them apart.
const QByteArray pngBytes("\x89PNG\r\n\x1a\n picture one");
const QByteArray otherPngBytes("\x89PNG\r\n\x1a\n picture two");

// Dates lie in November 2024, so the day must be 1 to 30. Tests order records by the day and
// seldom need the time.
QDateTime utc(int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2024, 11, day), QTime(hour, minute, second), Qt::UTC);
}

// Fails the chosen step of an operation, as a full disk or a broken folder would.
class FaultyFiles : public LibraryFileOperations
{
public:
    // The combined steps exist because the store has a second way: it copies when a link or a move
    // fails. Failing the first way alone tests that fallback, and failing both makes the whole
    // operation fail. The step index stops the write before the index is replaced, while
    // indexUnflushed reports a failure after it was replaced.
    enum class Step {
        none,
        mediaFolder,
        revisionFolder,
        picture,
        flush,
        index,
        indexUnflushed,
        copy,
        linkAndCopy,
        link,
        move, // the take lies on another file system
        moveAndCopy,
        moveAndIndex,
        readOnly // every creation and write is refused, as in a read-only library
    };

    // The fault stays on until a test sets it back to none, which has to happen before later steps
    // that should succeed. It is a plain field, so it must not be changed while another thread
    // uses the store.
    Step failing = Step::none;
    // Counts attempts that get past the read-only refusal, including those that then fail on
    // purpose. Tests compare it with an earlier value to show that a change without effect wrote
    // nothing.
    int indexWrites = 0;
    // While holding, a new file's creation waits until release(), as a slow disk's would.
    std::atomic<bool> holding = false;
    // Set by the storing thread just before it blocks, so the test can wait until the operation
    // has really reached the gate.
    std::atomic<bool> held = false;
    // Clears the flag first, so that later creations pass freely, and then gives one permit, which
    // lets one waiting creation go on.
    void release()
    {
        holding = false;
        m_gate.release();
    }

    // Answers for the media folder's step, while makeFolder() answers for a single revision
    // folder. A call whose step is not the failing one goes to the real implementation, so the
    // rest of an operation works on the disk as usual.
    AtomicFile::Result createFolder(const QString &path) override
    {
        if (failing == Step::readOnly)
            return refused(path);
        if (failing == Step::mediaFolder)
            return { false, QStringLiteral("injected folder failure") };
        return LibraryFileOperations::createFolder(path);
    }

    AtomicFile::Result makeFolder(const QString &path) override
    {
        if (failing == Step::readOnly)
            return refused(path);
        if (failing == Step::revisionFolder)
            return { false, QStringLiteral("injected folder failure") };
        return LibraryFileOperations::makeFolder(path);
    }

    AtomicFile::Result writeFile(const QString &path, const AtomicFile::Producer &produce) override
    {
        if (failing == Step::readOnly)
            return refused(path);
        // Comes after the read-only refusal, so a refused write is not counted.
        ++indexWrites;
        if (failing == Step::index || failing == Step::moveAndIndex) {
            // The disk fills up part-way through the first piece.
            return LibraryFileOperations::writeFile(path, [&](const AtomicFile::Sink &sink) {
                // The producer writes into a sink that passes on half of the first piece and then
                // answers false. The real writer is thus left with a truncated piece and a
                // producer that was told to stop.
                return produce([&](QByteArrayView bytes) {
                    sink(bytes.first(bytes.size() / 2));
                    return false;
                });
            });
        }
        if (failing == Step::indexUnflushed) {
            const AtomicFile::Result written = LibraryFileOperations::writeFile(path, produce);
            // The write itself has been carried out, and its true replaced flag is handed on with
            // the failure. From that flag the store can tell that the new index is already in
            // place.
            return { false, QStringLiteral("injected flush failure"), written.replaced };
        }
        const AtomicFile::Result written = LibraryFileOperations::writeFile(path, produce);
        // Still inside the store's own change, on the thread that makes it, so whatever the hook
        // calls meets the store half-way through a write.
        if (afterIndexWrite)
            afterIndexWrite();
        return written;
    }
    // Runs once the new index is in place, before the writer has read it back.
    std::function<void()> afterIndexWrite;

    AtomicFile::Result createFile(const QString &path, const AtomicFile::Producer &produce) override
    {
        // Blocks before anything is created, so a held operation has no file in place yet.
        wait();
        if (failing == Step::readOnly)
            return refused(path);
        // The producer is run to its end first, then half of its bytes are left at the target. The
        // store has to clear that unfinished file away itself, which the snapshots check.
        if (failing == Step::picture) {
            QByteArray bytes;
            produce([&](QByteArrayView piece) {
                bytes.append(piece);
                return true;
            });
            writeHalf(path, bytes);
            return { false, QStringLiteral("injected picture failure") };
        }
        return LibraryFileOperations::createFile(path, produce);
    }

    AtomicFile::Result createCopy(const QString &source, const QString &target) override
    {
        wait();
        if (failing == Step::readOnly)
            return refused(target);
        if (failing == Step::copy || failing == Step::linkAndCopy || failing == Step::moveAndCopy) {
            // Leaves 3 of the 7 bytes behind, "par", so a failed copy has a remnant that the store
            // must remove.
            writeHalf(target, "partial");
            return { false, QStringLiteral("injected copy failure") };
        }
        return LibraryFileOperations::createCopy(source, target);
    }

    AtomicFile::Result moveFile(const QString &source, const QString &target) override
    {
        if (failing == Step::readOnly)
            return refused(target);
        // The source is not touched, as with a real rename that is refused, so the store can still
        // copy it.
        if (failing == Step::move || failing == Step::moveAndCopy || failing == Step::moveAndIndex)
            return { false, QStringLiteral("injected move failure: another file system") };
        return LibraryFileOperations::moveFile(source, target);
    }

    AtomicFile::Result linkFile(const QString &existing, const QString &link) override
    {
        if (failing == Step::readOnly)
            return refused(link);
        if (failing == Step::link || failing == Step::linkAndCopy)
            return { false, QStringLiteral("injected link failure") };
        return LibraryFileOperations::linkFile(existing, link);
    }

    AtomicFile::Result flushFolder(const QString &path) override
    {
        // The read-only step is not looked at here, because flushing a folder creates and writes
        // nothing.
        if (failing == Step::flush)
            return { false, QStringLiteral("injected flush failure") };
        return LibraryFileOperations::flushFolder(path);
    }

private:
    QSemaphore m_gate;

    // Called by the two operations that bring a new file in, createFile() and createCopy().
    // Writing the index does not pass through here, so a note can be written while a picture is
    // held.
    void wait()
    {
        if (!holding)
            return;
        // Has to come before the acquire: afterwards the thread sleeps and could no longer tell
        // the test that it arrived.
        held = true;
        m_gate.acquire();
    }

    // Reads like a refusal by the system and names the path, so the store receives an ordinary
    // file error.
    static AtomicFile::Result refused(const QString &path)
    {
        return { false, QStringLiteral("Could not write %1: Permission denied").arg(path) };
    }

    static void writeHalf(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes.left(bytes.size() / 2));
    }
};

// Names the calls of the store so that a table row can choose one; run() turns the name into the
// call.
enum class Operation {
    load,
    addImage,
    addMediaFile,
    moveMediaFile,
    replaceImage,
    rename,
    updateNote,
    updateOCRTexts,
    removeItem
};

// What a failed operation must leave alone. The media files are listed by path only, so a test
// that cares about their bytes compares those separately.
struct Snapshot
{
    bool indexExists = false;
    QByteArray index;
    QStringList media; // every path under the media folder, hidden ones included

    // Compares the three members, so an index that is missing differs from one that exists and is
    // empty.
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

Snapshot snapshot(const LibraryHistoryStore &store)
{
    Snapshot result;
    QFile index(store.indexPath());
    result.indexExists = index.exists();
    if (index.open(QIODevice::ReadOnly))
        result.index = index.readAll();
    // Hidden and system entries are included so that a forgotten temporary file, a broken link or
    // a pipe also shows up as a difference.
    QDirIterator it(store.mediaPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        result.media << it.next().mid(store.mediaPath().size());
    // The iterator promises no order, and without sorting two equal folders could compare as
    // different.
    result.media.sort();
    return result;
}

// The same number before and after shows that a file was renamed or hard-linked and not copied. A
// path that cannot be examined gives 0.
ino_t inode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A file that cannot be opened gives the same empty result as an empty file, so the checks compare
// with bytes that are not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders and rewrites an existing file in place. A failed check in here returns
// from this helper only: the test is marked as failed, but its next lines still run.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The body of the crash-safety child: adds, renames, replaces and removes captures until it is
// killed, reporting each finished addition ("+id") and each removal it is about to make ("?id").
int keepChangingLibrary(const QString &root)
{
    LibraryHistoryStore store(root);
    // Seeded with the process id, so the children of successive rounds choose different records.
    QRandomGenerator random(quint32(::getpid()));
    const QString text = QString(QStringLiteral("recognised text ")).repeated(20);
    for (int round = 0;; ++round) {
        const auto added = store.addImage(pngBytes.repeated(200), 640, 480, LibraryCaptureSource::area,
            CaptureApp(QStringLiteral("Editor")), QDateTime::currentDateTimeUtc());
        if (!added) {
            std::fprintf(stderr, "add failed: %s\n", qPrintable(added.error().message));
            return 1;
        }
        std::printf("+%s\n", qPrintable(added->id.toString(QUuid::WithoutBraces)));
        // Standard output is a pipe here and would be buffered. Without the flush a kill could
        // swallow the line of an addition that was finished, and the parent would check less than
        // it should.
        std::fflush(stdout);
        (void)store.updateOCRText(text, added->id, added->fileName);

        // Loaded after the addition, so the list should hold at least that record; an empty list
        // or a failed load ends the child with 2, which the parent notices.
        const auto items = store.load();
        if (!items || items->isEmpty())
            return 2;
        const LibraryItem &some = items->at(random.bounded(int(items->size())));
        // The three remainders mix the changes: round 0 does all of them, round 3 only replaces,
        // round 5 only renames and round 7 only removes.
        if (round % 3 == 0)
            (void)store.replaceImage(some.id, otherPngBytes, 10, 10, std::nullopt);
        if (round % 5 == 0)
            (void)store.updateCaptureFileName(
                CaptureFileName(QStringLiteral("Renamed %1").arg(round), CaptureFileName::Origin::manual), some.id,
                std::nullopt);
        if (round % 7 == 0) {
            const LibraryItem &gone = items->at(random.bounded(int(items->size())));
            // Told before the removal, not after. If the kill falls between the two, the parent
            // cannot know whether the record survived, so it must already have stopped expecting
            // it.
            std::printf("?%s\n", qPrintable(gone.id.toString(QUuid::WithoutBraces)));
            std::fflush(stdout);
            const auto removed = store.removeItem(gone.id);
            // The store removes only the record and returns the path of the file. An empty path
            // means there is no file to delete. The emptied revision folder stays behind for a
            // later sweep.
            if (removed && removed->has_value() && !(*removed)->isEmpty())
                QFile::remove(**removed);
        }
    }
}

} // namespace

class LibraryHistoryStoreTest : public QObject
{
    Q_OBJECT

private:
    // These three are made anew by init() for each test and row, so no files, faults or records
    // carry over. The store shares the file operations with the test, which is how a test can
    // switch a fault on inside a store that already exists.
    std::unique_ptr<IsolatedEnvironment> m_env;
    std::shared_ptr<FaultyFiles> m_files;
    std::unique_ptr<LibraryHistoryStore> m_store;

    LibraryHistoryStore &store() { return *m_store; }
    // The folder does not exist until a test or the store makes it.
    QString root() const { return m_env->dataHome() + QLatin1String("/Framewright"); }

    // Adds one fixed picture, by default on day 5 and without a name. A failure is logged and
    // gives a default record, so a test recognises it by its null id.
    LibraryItem addImage(const QDateTime &at = utc(5), const std::optional<CaptureFileName> &name = std::nullopt)
    {
        const auto item = store().addImage(
            pngBytes, 20, 10, LibraryCaptureSource::area, CaptureApp(QStringLiteral("Safari")), at, name);
        if (!item)
            qWarning() << item.error().message;
        return item ? item.value() : LibraryItem();
    }

    // A failed load must not pass for an empty library, and so it gives three blank records, which
    // no expected list matches.
    QList<LibraryItem> loaded()
    {
        const auto items = store().load();
        return items ? items.value() : QList<LibraryItem> { {}, {}, {} }; // an impossible list on failure
    }

    // Lists whatever folders lie in the media folder, hidden ones too, and not only those that a
    // record names. That is how tests notice a revision that was left behind or removed.
    QStringList revisionFolders() const
    {
        return QDir(root() + QLatin1String("/LibraryMedia"))
            .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Carries out one operation and reduces its result to an error or nothing. The item is the
    // record to change, and the media source is used only by the two operations that bring in a
    // file. The values passed differ from those addImage() uses, so a change that slipped through
    // would be seen.
    std::optional<LibraryStoreError> run(Operation operation, const LibraryItem &item, const QString &mediaSource)
    {
        // The operations return different value types, so the lambda is generic and keeps only the
        // error.
        auto error = [](const auto &result) {
            return result.ok() ? std::nullopt : std::optional<LibraryStoreError>(result.error());
        };
        switch (operation) {
        case Operation::load:
            return error(store().load());
        case Operation::addImage:
            return error(store().addImage(otherPngBytes, 1, 1, std::nullopt, std::nullopt, utc(6)));
        case Operation::addMediaFile:
            return error(
                store().addMediaFile(mediaSource, std::nullopt, LibraryCaptureSource::recording, std::nullopt, utc(6)));
        case Operation::moveMediaFile:
            return error(store().moveMediaFile(mediaSource, LibraryCaptureSource::recording, std::nullopt, utc(6)));
        case Operation::replaceImage:
            return error(store().replaceImage(item.id, otherPngBytes, 3, 3, QStringLiteral("new")));
        case Operation::rename:
            return error(store().updateCaptureFileName(
                CaptureFileName(QStringLiteral("Renamed"), CaptureFileName::Origin::manual), item.id, std::nullopt));
        case Operation::updateNote:
            return error(store().updateNote(QStringLiteral("note"), item.id));
        case Operation::updateOCRTexts:
            return error(store().updateOCRTexts({ { item.id, { item.fileName, QStringLiteral("text") } } }));
        case Operation::removeItem:
            return error(store().removeItem(item.id));
        }
        return std::nullopt;
    }

private Q_SLOTS:
    // The environment comes first because root() is taken from it, and the file operations must
    // exist before the store receives them.
    void init()
    {
        m_env = std::make_unique<IsolatedEnvironment>();
        m_files = std::make_shared<FaultyFiles>();
        m_store = std::make_unique<LibraryHistoryStore>(root(), m_files);
    }

    void cleanup()
    {
        // The store goes before the file operations and the environment it works with.
        m_store.reset();
        m_files.reset();
        m_env.reset();
    }

    void paths()
    {
        QCOMPARE(store().mediaPath(), root() + QLatin1String("/LibraryMedia"));
        QCOMPARE(store().indexPath(), root() + QLatin1String("/history.json"));
        QVERIFY(!QFileInfo::exists(root())); // creating the store touches nothing

        QCOMPARE(LibraryLocation::rootPath(), root());
        // The variable overrides the usual place, and the slash at its end is dropped, so paths
        // built from the root do not get two.
        m_env->setVariable("FRAMEWRIGHT_LIBRARY_ROOT", QFile::encodeName(m_env->root() + QLatin1String("/elsewhere/")));
        QCOMPARE(LibraryLocation::rootPath(), m_env->root() + QLatin1String("/elsewhere"));
        // A variable that is set but empty counts as not set.
        m_env->setVariable("FRAMEWRIGHT_LIBRARY_ROOT", "");
        QCOMPARE(LibraryLocation::rootPath(), root());
    }

    void missingIndexIsAnEmptyLibrary()
    {
        QVERIFY(store().load().ok());
        QVERIFY(store().load()->isEmpty());
        const QUuid id = QUuid::createUuid();
        // An unknown id is a success without a value, not an error. The caller can thus tell a
        // record that is gone from a library that cannot be read.
        QCOMPARE(store().updateNote(QStringLiteral("x"), id).value(), std::nullopt);
        QCOMPARE(store().replaceImage(id, pngBytes, 1, 1, std::nullopt).value(), std::nullopt);
        QCOMPARE(store().removeItem(id).value(), std::nullopt);
        QCOMPARE(store()
                     .updateCaptureFileName(
                         CaptureFileName(QStringLiteral("x"), CaptureFileName::Origin::manual), id, std::nullopt)
                     .value(),
            std::nullopt);
        QCOMPARE(store().updateOCRTexts({}).value(), 0);
        // None of the calls above had something to change, so no index may be created as a side
        // effect.
        QCOMPARE(m_files->indexWrites, 0);
        QVERIFY(!QFileInfo::exists(store().indexPath()));
    }

    void addImageStoresThePictureAndTheRecord()
    {
        const LibraryItem item = addImage(utc(5, 13, 3, 9));
        QVERIFY(!item.id.isNull());
        QCOMPARE(revisionFolders().size(), 1);
        const QString folder = revisionFolders().first();
        // Revision folders are named by a UUID in capitals, without braces.
        QCOMPARE(folder, folder.toUpper());
        QVERIFY(!QUuid::fromString(folder).isNull());
        // The expected name is built with the machine's own zone, as the store does it, so the
        // test holds in any zone.
        const QString expectedName = CaptureFileName::dated(utc(5, 13, 3, 9), std::nullopt, QTimeZone::systemTimeZone())
                                         .fileName(QStringLiteral("png"));
        QCOMPARE(item.fileName, folder + QLatin1Char('/') + expectedName);
        QCOMPARE(item.captureFileName->origin, CaptureFileName::Origin::date);
        QCOMPARE(item.kind, LibraryMediaKind::image);
        QCOMPARE(item.pixelWidth, 20);
        // No text at all means that the picture has not been read yet, which is different from an
        // empty text.
        QCOMPARE(item.ocrText, std::nullopt);
        QCOMPARE(contents(store().filePath(item)), pngBytes);
        QCOMPARE(loaded(), QList<LibraryItem> { item });
        QCOMPARE(m_files->indexWrites, 1);

        const LibraryItem named
            = addImage(utc(6), CaptureFileName(QStringLiteral("a/b: c."), CaptureFileName::Origin::manual));
        // The slash and the colon give way to a space and the dot at the end goes: "a/b: c." is
        // stored as "a b c.png".
        QVERIFY(named.fileName.endsWith(QLatin1String("/a b c.png")));
        QCOMPARE(named.captureFileName->stem, QStringLiteral("a/b: c.")); // the name as given; the file name is clean
    }

    void newestFirstWithNewRecordsBeforeEqualDates()
    {
        const LibraryItem later = addImage(utc(7));
        const LibraryItem existing = addImage(utc(5));
        // Has the same date as the record before it and is added later, so it must be placed in
        // front of that one.
        const LibraryItem same = addImage(utc(5));
        const LibraryItem earliest = addImage(utc(1));
        const QList<LibraryItem> items = loaded();
        QCOMPARE(items, (QList<LibraryItem> { later, same, existing, earliest }));
    }

    void loadAnswersWhatItReadUntilTheIndexChanges()
    {
        const LibraryItem first = addImage(utc(5));
        const QByteArray firstIndex = contents(store().indexPath());
        const LibraryResult<QList<LibraryItem>> once = store().load();
        QVERIFY(once);
        // Both lists share the same memory only if the second load handed out the list already
        // read. The first result is kept in a variable, so its address cannot have been reused.
        QCOMPARE(store().load()->constData(), once->constData()); // not read again

        // A copy's write, close behind the last read, is seen at once.
        LibraryHistoryStore copy = store();
        // The change goes through a copy of the store, and the original must not go on answering
        // its earlier list.
        const auto second
            = copy.addImage(otherPngBytes, 20, 10, LibraryCaptureSource::area, std::nullopt, utc(6), std::nullopt);
        QVERIFY(second);
        QCOMPARE(loaded(), (QList<LibraryItem> { second.value(), first }));

        // So is a file written in place from outside, then damaged, mended and removed.
        writeFile(store().indexPath(), firstIndex);
        // The old bytes are written back over the index from outside, so the second record has to
        // vanish again.
        QCOMPARE(loaded(), QList<LibraryItem> { first });
        writeFile(store().indexPath(), "[{]");
        QVERIFY(!store().load());
        // Asked twice because a failed read must neither fall back to the last good list nor be
        // remembered as an answer.
        QVERIFY(!store().load());
        writeFile(store().indexPath(), firstIndex);
        QCOMPARE(loaded(), QList<LibraryItem> { first });
        QVERIFY(QFile::remove(store().indexPath()));
        // An index that was removed means an empty library again, although records were read from
        // it a moment ago.
        QVERIFY(loaded().isEmpty());
    }

    // A window's load between a write and the writer's read-back answers what was read last rather than
    // reading the file on the window's thread; once the change is done it answers the new index.
    void loadDuringAWriteAnswersTheLastRead()
    {
        const LibraryItem first = addImage(utc(5));
        QCOMPARE(loaded(), QList<LibraryItem> { first });
        std::optional<QList<LibraryItem>> during;
        // The hook calls load() from inside addImage(), on the same thread, so the load must not
        // wait for the change to finish.
        m_files->afterIndexWrite = [&] {
            const LibraryResult<QList<LibraryItem>> answer = store().load();
            if (answer)
                during = answer.value();
        };
        const LibraryItem second = addImage(utc(6));
        // The hook refers to a local variable and must not outlive its use here.
        m_files->afterIndexWrite = {};
        // The file already names the second record at that moment, yet the answer is still the
        // list from before the change.
        QCOMPARE(during, std::optional(QList<LibraryItem> { first }));
        QCOMPARE(loaded(), (QList<LibraryItem> { second, first }));
    }

    void damagedIndexIsNeverTouched_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("load") << Operation::load;
        QTest::newRow("addImage") << Operation::addImage;
        QTest::newRow("addMediaFile") << Operation::addMediaFile;
        QTest::newRow("moveMediaFile") << Operation::moveMediaFile;
        QTest::newRow("replaceImage") << Operation::replaceImage;
        QTest::newRow("rename") << Operation::rename;
        QTest::newRow("updateNote") << Operation::updateNote;
        QTest::newRow("updateOCRTexts") << Operation::updateOCRTexts;
        QTest::newRow("removeItem") << Operation::removeItem;
    }

    void damagedIndexIsNeverTouched()
    {
        QFETCH(Operation, operation);
        const LibraryItem item = addImage();
        // A sound first record, then one whose kind no version knows.
        QByteArray damaged = contents(store().indexPath());
        // Takes off the closing bracket so that another record can follow the sound one. A store
        // that skipped the unknown record and wrote the rest back would lose it, which the
        // snapshot would show.
        damaged.chop(1);
        damaged += ",{\"id\":\"" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces)
            + "\",\"kind\":\"hologram\",\"fileName\":\"A/b\",\"createdAt\":\"2024-01-01T00:00:00Z\"}]";
        writeFile(store().indexPath(), damaged);
        // The movie exists and has a known extension, so the media operations can fail only
        // because of the index.
        const QString movie = m_env->root() + QLatin1String("/clip.mp4");
        writeFile(movie, "movie");
        const Snapshot before = snapshot(store());

        const auto error = run(operation, item, movie);
        QVERIFY(error);
        // Damage has a kind of its own, apart from a file system failure, although reading the
        // file worked.
        QCOMPARE(error->kind, LibraryStoreError::Kind::damagedIndex);
        QCOMPARE(snapshot(store()), before);
    }

    void unreadableIndexFails()
    {
        // A folder in place of the index exists but cannot be read as a file. It must not be taken
        // for a missing index, which would count as an empty library and invite a write.
        QDir().mkpath(store().indexPath());
        const auto items = store().load();
        QVERIFY(!items);
        QCOMPARE(items.error().kind, LibraryStoreError::Kind::fileSystem);
        QVERIFY(!store().addImage(pngBytes, 1, 1, std::nullopt, std::nullopt, utc(5)));
        QVERIFY(revisionFolders().isEmpty());
    }

    void failuresLeaveTheLibraryAsItWas_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<FaultyFiles::Step>("step");
        using Step = FaultyFiles::Step;
        // Each row stops the operation one step further along, so that the cleaning up is tested
        // with ever more already on the disk: no folder, an empty revision, half a picture, and at
        // last a complete picture that the index does not name.
        QTest::newRow("addImage: media folder") << Operation::addImage << Step::mediaFolder;
        QTest::newRow("addImage: revision folder") << Operation::addImage << Step::revisionFolder;
        QTest::newRow("addImage: picture") << Operation::addImage << Step::picture;
        QTest::newRow("addImage: flush") << Operation::addImage << Step::flush;
        QTest::newRow("addImage: index") << Operation::addImage << Step::index;
        QTest::newRow("addMediaFile: revision folder") << Operation::addMediaFile << Step::revisionFolder;
        QTest::newRow("addMediaFile: copy") << Operation::addMediaFile << Step::copy;
        QTest::newRow("addMediaFile: index") << Operation::addMediaFile << Step::index;
        // A take already moved in goes back where it was found.
        QTest::newRow("moveMediaFile: revision folder") << Operation::moveMediaFile << Step::revisionFolder;
        // Failing the move alone would not fail the operation, because the store then copies.
        QTest::newRow("moveMediaFile: move and copy") << Operation::moveMediaFile << Step::moveAndCopy;
        QTest::newRow("moveMediaFile: flush") << Operation::moveMediaFile << Step::flush;
        QTest::newRow("moveMediaFile: index") << Operation::moveMediaFile << Step::index;
        // The move fails, the copy succeeds and then the index fails: the copy must go and the
        // take must stay where it was.
        QTest::newRow("moveMediaFile: copied, index") << Operation::moveMediaFile << Step::moveAndIndex;
        QTest::newRow("moveMediaFile: read-only") << Operation::moveMediaFile << Step::readOnly;
        QTest::newRow("replaceImage: revision folder") << Operation::replaceImage << Step::revisionFolder;
        QTest::newRow("replaceImage: picture") << Operation::replaceImage << Step::picture;
        QTest::newRow("replaceImage: index") << Operation::replaceImage << Step::index;
        QTest::newRow("rename: revision folder") << Operation::rename << Step::revisionFolder;
        // As with a take, a refused link alone leads to a copy, so both have to fail.
        QTest::newRow("rename: link and copy") << Operation::rename << Step::linkAndCopy;
        QTest::newRow("rename: flush") << Operation::rename << Step::flush;
        QTest::newRow("rename: index") << Operation::rename << Step::index;
        QTest::newRow("updateNote: index") << Operation::updateNote << Step::index;
        QTest::newRow("updateOCRTexts: index") << Operation::updateOCRTexts << Step::index;
        QTest::newRow("removeItem: index") << Operation::removeItem << Step::index;
    }

    void failuresLeaveTheLibraryAsItWas()
    {
        QFETCH(Operation, operation);
        QFETCH(FaultyFiles::Step, step);
        const LibraryItem item = addImage();
        const QString movie = m_env->root() + QLatin1String("/clip.mp4");
        writeFile(movie, "movie");
        const Snapshot before = snapshot(store());

        // Switched on only now, so the record and the snapshot above were made without a fault,
        // and switched off again before the checks that load the library.
        m_files->failing = step;
        const auto error = run(operation, item, movie);
        m_files->failing = FaultyFiles::Step::none;
        QVERIFY(error);
        QCOMPARE(error->kind, LibraryStoreError::Kind::fileSystem);
        QVERIFY(!error->message.isEmpty());
        // Compares the index byte for byte and the names in the media folder, so neither a
        // half-written file nor an empty revision folder may remain.
        QCOMPARE(snapshot(store()), before);
        // Matters most for the moving operation, which may already have taken the file away when
        // the fault strikes.
        QCOMPARE(contents(movie), QByteArray("movie"));
        QCOMPARE(loaded(), QList<LibraryItem> { item });
    }

    void realFileSystemFailure()
    {
        // Something in the way of the media folder: even the superuser cannot create it.
        writeFile(store().mediaPath(), "not a folder");
        const auto added = store().addImage(pngBytes, 1, 1, std::nullopt, std::nullopt, utc(5));
        QVERIFY(!added);
        QCOMPARE(added.error().kind, LibraryStoreError::Kind::fileSystem);
        QVERIFY(!QFileInfo::exists(store().indexPath()));
        // Preparing the library meets the same obstacle and must report it too.
        QVERIFY(!store().prepare());
    }

    void readOnlyLibrary()
    {
        const LibraryItem item = addImage();
        const Snapshot before = snapshot(store());
        // Unlike the single faults, this one refuses folders, files, links and the index alike, so
        // an operation is stopped at the first thing it tries to create or write.
        m_files->failing = FaultyFiles::Step::readOnly;
        const auto added = store().addImage(pngBytes, 1, 1, std::nullopt, std::nullopt, utc(6));
        const auto noted = store().updateNote(QStringLiteral("n"), item.id);
        m_files->failing = FaultyFiles::Step::none;
        QVERIFY(!added);
        QCOMPARE(added.error().kind, LibraryStoreError::Kind::fileSystem);
        QVERIFY(!noted);
        QCOMPARE(noted.error().kind, LibraryStoreError::Kind::fileSystem);
        QCOMPARE(snapshot(store()), before);
        QCOMPARE(loaded(), QList<LibraryItem> { item });
    }

    // The index on the disk already names the new picture when the failure is reported. Undoing
    // the addition at that point would delete a picture that a record refers to, so the store has
    // to report success and keep both.
    void indexReplacedButNotFlushedCountsAsWritten()
    {
        m_files->failing = FaultyFiles::Step::indexUnflushed;
        const auto added = store().addImage(pngBytes, 1, 1, std::nullopt, std::nullopt, utc(5));
        m_files->failing = FaultyFiles::Step::none;
        QVERIFY(added);
        QCOMPARE(loaded(), QList<LibraryItem> { added.value() });
        QCOMPARE(contents(store().filePath(added.value())), pngBytes);
    }

    void recognisedTexts()
    {
        const LibraryItem item = addImage();
        const int writes = m_files->indexWrites;
        // The text was read from another file than the one the record names now, so it is turned
        // away without a write: it would describe a picture that has been replaced.
        QCOMPARE(
            store().updateOCRText(QStringLiteral("text"), item.id, QStringLiteral("OTHER/file.png")).value(), false);
        QCOMPARE(m_files->indexWrites, writes);
        QCOMPARE(store().updateOCRText(QStringLiteral("text"), item.id, item.fileName).value(), true);
        // The same text a second time still counts as stored and is written again, which the count
        // of two writes shows. Notes behave differently and skip a write that changes nothing.
        QCOMPARE(store().updateOCRText(QStringLiteral("text"), item.id, item.fileName).value(), true);
        QCOMPARE(m_files->indexWrites, writes + 2);
        QCOMPARE(loaded().first().ocrText, QStringLiteral("text"));
        // An empty text is kept as a result: the picture was read and has no text, so it no longer
        // waits to be read.
        QCOMPARE(store().updateOCRText(QString(), item.id, item.fileName).value(), true);
        QCOMPARE(loaded().first().ocrText, QString(""));
        QVERIFY(!loaded().first().awaitsText());
        QCOMPARE(store().updateOCRTexts({}).value(), 0);
        QCOMPARE(m_files->indexWrites, writes + 3);
    }

    void notes()
    {
        const LibraryItem item = addImage();
        int writes = m_files->indexWrites;
        // A blank note on a record without one leaves nothing to do, and the record comes back
        // unchanged.
        QCOMPARE(store().updateNote(QStringLiteral(" \n "), item.id).value(), item); // nothing to clear
        QCOMPARE(m_files->indexWrites, writes);

        // White space goes only at the two ends: the line break between "first line" and "second"
        // stays.
        const auto noted = store().updateNote(QStringLiteral("  first line\nsecond \n"), item.id);
        QCOMPARE(noted.value()->note, QStringLiteral("first line\nsecond"));
        QCOMPARE(loaded().first().note, QStringLiteral("first line\nsecond"));
        writes = m_files->indexWrites;
        // A note equal to the stored one is answered with the record and costs no write.
        QCOMPARE(store().updateNote(QStringLiteral("first line\nsecond"), item.id).value(), noted.value());
        QCOMPARE(m_files->indexWrites, writes);

        // A blank note clears the old one, and the key leaves the index altogether instead of
        // holding an empty text.
        QCOMPARE(store().updateNote(QStringLiteral("\n\t"), item.id).value()->note, std::nullopt);
        QVERIFY(!contents(store().indexPath()).contains("\"note\""));
        QCOMPARE(store().updateNote(std::nullopt, QUuid::createUuid()).value(), std::nullopt);
    }

    void expectedNotesAreAnsweredUntilWritten()
    {
        const LibraryItem item = addImage();
        // Each expected note gets a ticket that is handed back with the write that belongs to it.
        // The store can thus tell which expectation is settled when several are open for one
        // record.
        const quint64 first = store().expectNote(QStringLiteral(" first "), item.id);
        const quint64 second = store().expectNote(QStringLiteral("second"), item.id);
        // Answered at once, cleaned, with nothing written.
        QCOMPARE(loaded().first().note, QStringLiteral("second"));
        // A second store on the same folder knows only the file, so it shows that the expected
        // note lives in the first store and has not been written.
        QCOMPARE(LibraryHistoryStore(root()).load().value().first().note, std::nullopt);
        const int writes = m_files->indexWrites;

        // The older change lands: the newer note is still the answer.
        QVERIFY(store().updateNote(QStringLiteral(" first "), item.id, first).ok());
        // The index holds "first" by now, but the ticket for "second" is still open and its note
        // is laid over the record.
        QCOMPARE(loaded().first().note, QStringLiteral("second"));
        // The newer one fails: the answer is the index again.
        m_files->failing = FaultyFiles::Step::index;
        // A failed write must also close its ticket. Otherwise the store would go on answering a
        // note that never reached the disk.
        QVERIFY(!store().updateNote(QStringLiteral("second"), item.id, second));
        m_files->failing = FaultyFiles::Step::none;
        // One successful write and one that failed on purpose, as both are counted.
        QCOMPARE(m_files->indexWrites, writes + 2);
        QCOMPARE(loaded().first().note, QStringLiteral("first"));
        // A note expected for a record that is gone changes nothing and is let go.
        const QUuid gone = QUuid::createUuid();
        // The ticket is drawn while the arguments are worked out, so the expectation is already
        // open when the update finds no such record.
        QCOMPARE(store().updateNote(QStringLiteral("x"), gone, store().expectNote(QStringLiteral("x"), gone)).value(),
            std::nullopt);
        QCOMPARE(loaded().size(), 1);
    }

    // Texts handed to the writer are answered at once for the file they were read from, so that the
    // background reader does not read the same pictures again before the batch is written.
    void expectedTextsAreAnsweredUntilWritten()
    {
        const LibraryItem item = addImage();
        const LibraryItem other = addImage();
        // The first text names the record's present file and the second names a file that has been
        // replaced, so only the first may be answered or written.
        const QHash<QUuid, LibraryOCRUpdate> texts { { item.id, { item.fileName, QStringLiteral("read") } },
            { other.id, { QStringLiteral("OLD/replaced.png"), QStringLiteral("stale") } } };
        const quint64 ticket = store().expectOCRTexts(texts);
        // Gives nothing both for a record without a text and for one that is not there.
        const auto textOf = [this](const QUuid &id) {
            for (const LibraryItem &record : loaded())
                if (record.id == id)
                    return record.ocrText;
            return std::optional<QString>();
        };
        QCOMPARE(textOf(item.id), QStringLiteral("read"));
        QVERIFY(!textOf(other.id));
        // Read by a store of its own, straight from the index, to show that the answers above were
        // not written yet.
        const QList<LibraryItem> written = LibraryHistoryStore(root()).load().value();
        for (const LibraryItem &record : written)
            QVERIFY(!record.ocrText);

        // A write that fails lets the expectation go: the records answer the index again.
        m_files->failing = FaultyFiles::Step::index;
        QVERIFY(!store().updateOCRTexts(texts, ticket));
        m_files->failing = FaultyFiles::Step::none;
        QVERIFY(!textOf(item.id));

        // Two texts are handed in, but the count is 1, because the stale one matches no file.
        QCOMPARE(store().updateOCRTexts(texts, store().expectOCRTexts(texts)).value(), 1);
        QCOMPARE(textOf(item.id), QStringLiteral("read"));
        QVERIFY(!textOf(other.id));
    }

    // A new capture's file is written before the index is held: a change of the index made meanwhile
    // (a note, a trash from another thread) waits for no picture or movie.
    void aFileBeingStoredHoldsNoIndexChangeBack_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("addImage") << Operation::addImage;
        QTest::newRow("addMediaFile") << Operation::addMediaFile;
    }

    void aFileBeingStoredHoldsNoIndexChangeBack()
    {
        QFETCH(Operation, operation);
        const LibraryItem item = addImage();
        const QString movie = m_env->root() + QLatin1String("/clip.mp4");
        writeFile(movie, "movie");
        // Set after the first picture was added, since that addition would otherwise block at the
        // gate too.
        m_files->holding = true;
        auto adding = std::async(std::launch::async, [&] { return run(operation, item, movie); });
        // Waits until the adding thread stands at the gate. Without this the note could be written
        // before the addition began, and the test would prove nothing.
        QTRY_VERIFY(m_files->held);
        auto noting = std::async(std::launch::async, [&] { return store().updateNote(QStringLiteral("n"), item.id); });
        // The note has to be finished while the file is still held; the limit of five seconds
        // turns a blocked change into a failure instead of a hang.
        const bool noted = QTest::qWaitFor(
            [&] { return noting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
        // Released before the result is checked. A failing check returns at once, and the future
        // of an asynchronous call waits for its thread when it is destroyed, so a thread still
        // held at the gate would hang the test for ever.
        m_files->release();
        QVERIFY(noted);
        QVERIFY(noting.get().ok());
        QCOMPARE(adding.get(), std::nullopt);
        const QList<LibraryItem> records = loaded();
        QCOMPARE(records.size(), 2);
        // The new capture is dated a day later, so the record with the note is the last one.
        QCOMPARE(records.last().note, QStringLiteral("n"));
    }

    void renameRules_data()
    {
        QTest::addColumn<int>("recordOrigin"); // -1: the record has no name
        QTest::addColumn<CaptureFileName::Origin>("given");
        QTest::addColumn<int>("matching"); // 0: none, 1: the record's fileName, 2: another
        QTest::addColumn<bool>("applies");
        using O = CaptureFileName::Origin;
        // A name given by hand applies whatever file it is matched with. An automatic or dated
        // name never replaces one given by hand, and an automatic one needs the record's present
        // file name as its match. So a name worked out for an older picture comes too late.
        QTest::newRow("manual over manual, no match") << int(O::manual) << O::manual << 0 << true;
        QTest::newRow("manual with a stale match") << int(O::date) << O::manual << 2 << true;
        QTest::newRow("automatic over manual") << int(O::manual) << O::automatic << 1 << false;
        QTest::newRow("date over manual") << int(O::manual) << O::date << 1 << false;
        QTest::newRow("automatic over date, matching") << int(O::date) << O::automatic << 1 << true;
        QTest::newRow("automatic over date, no match given") << int(O::date) << O::automatic << 0 << false;
        QTest::newRow("automatic over date, file changed") << int(O::date) << O::automatic << 2 << false;
        QTest::newRow("automatic over automatic") << int(O::automatic) << O::automatic << 1 << true;
        QTest::newRow("automatic over no name") << -1 << O::automatic << 1 << true;
    }

    void renameRules()
    {
        QFETCH(int, recordOrigin);
        QFETCH(CaptureFileName::Origin, given);
        QFETCH(int, matching);
        QFETCH(bool, applies);
        LibraryItem item = addImage();
        if (recordOrigin < 0)
            item.captureFileName.reset();
        else
            item.captureFileName = CaptureFileName(QStringLiteral("Old"), CaptureFileName::Origin(recordOrigin));
        // Writes the altered record straight into the index. The file on the disk keeps its name
        // and place, so the rename has a real file to move.
        QVERIFY(store().save({ item }).ok());
        const std::optional<QString> match = matching == 0 ? std::nullopt
            : matching == 1                                ? std::optional<QString>(item.fileName)
                                                           : std::optional<QString>(QStringLiteral("X/other.png"));
        const QStringList foldersBefore = revisionFolders();
        const auto renamed
            = store().updateCaptureFileName(CaptureFileName(QStringLiteral("New: name"), given), item.id, match);
        QVERIFY(renamed);
        // A rename that the rules forbid is still a success, only without a record in the result.
        QCOMPARE(renamed->has_value(), applies);
        if (applies) {
            // The characters that cannot stand in a file name are gone from the record's name too,
            // unlike in addImage(), which keeps the name as given.
            QCOMPARE((*renamed)->captureFileName, CaptureFileName(QStringLiteral("New name"), given));
            QVERIFY((*renamed)->fileName.endsWith(QLatin1String("/New name.png")));
            QCOMPARE(loaded(), QList<LibraryItem> { **renamed });
        } else {
            QCOMPARE(loaded(), QList<LibraryItem> { item });
            QCOMPARE(revisionFolders(), foldersBefore);
        }
    }

    void renameMovesTheFileIntoANewRevision()
    {
        const LibraryItem item = addImage();
        const QString oldPath = store().filePath(item);
        const QString oldFolder = item.fileName.section(QLatin1Char('/'), 0, 0);
        const ino_t oldInode = inode(oldPath);

        // Nothing is left of " ./ " once the characters unfit for a file name are gone, so there
        // is no name to give and no new revision is made.
        QCOMPARE(store()
                     .updateCaptureFileName(CaptureFileName(QStringLiteral(" ./ "), CaptureFileName::Origin::manual),
                         item.id, std::nullopt)
                     .value(),
            std::nullopt);
        QCOMPARE(revisionFolders(), QStringList { oldFolder });

        const auto renamed = store().updateCaptureFileName(
            CaptureFileName(QStringLiteral("Trip"), CaptureFileName::Origin::manual), item.id, std::nullopt);
        const LibraryItem first = renamed.value().value();
        QCOMPARE(inode(store().filePath(first)), oldInode); // hard-linked, not copied
        QVERIFY(!revisionFolders().contains(oldFolder));
        QCOMPARE(revisionFolders().size(), 1);

        // The same name again still makes a new revision; a folder that holds anything else stays.
        writeFile(QFileInfo(store().filePath(first)).path() + QLatin1String("/.keep"), "x");
        // With linking refused, the store has to copy, and the new file gets an inode of its own.
        m_files->failing = FaultyFiles::Step::link;
        const LibraryItem second
            = store()
                  .updateCaptureFileName(
                      CaptureFileName(QStringLiteral("Trip"), CaptureFileName::Origin::manual), item.id, std::nullopt)
                  .value()
                  .value();
        m_files->failing = FaultyFiles::Step::none;
        // The name is the same as before, so the paths can differ only in the revision folder.
        QVERIFY(second.fileName != first.fileName);
        QVERIFY(second.fileName.endsWith(QLatin1String("/Trip.png")));
        QCOMPARE(contents(store().filePath(second)), pngBytes); // copied when linking fails
        QVERIFY(inode(store().filePath(second)) != oldInode);
        QVERIFY(!QFileInfo::exists(store().filePath(first)));
        QCOMPARE(revisionFolders().size(), 2); // the old folder kept its hidden file
    }

    void lostMediaFolderIsMadeAgain()
    {
        const LibraryItem item = addImage();
        // Takes away the pictures together with the folder. The replacement still succeeds, so it
        // does not depend on the old file being there.
        QVERIFY(QDir(store().mediaPath()).removeRecursively());
        const auto replaced = store().replaceImage(item.id, otherPngBytes, 2, 2, std::nullopt);
        QVERIFY(replaced.ok());
        QCOMPARE(contents(store().filePath(replaced->value())), otherPngBytes);
    }

    void removeItemLeavesTheFile()
    {
        const LibraryItem keep = addImage(utc(4));
        const LibraryItem item = addImage(utc(5));
        const auto removed = store().removeItem(item.id);
        // The path is handed to the caller, who decides what becomes of the file. Only the record
        // is gone.
        QCOMPARE(removed.value(), store().filePath(item));
        QVERIFY(QFileInfo::exists(store().filePath(item)));
        QCOMPARE(loaded(), QList<LibraryItem> { keep });
    }

    void replaceImage()
    {
        const QDateTime at = utc(5, 13, 3, 9);
        const QString stamp = CaptureFileName::timestamp(at, QTimeZone::systemTimeZone());
        // The name consists of a word and the time stamp of the capture and is marked as
        // automatic, as if it had been found from the picture's content.
        LibraryItem item
            = addImage(at, CaptureFileName(QStringLiteral("Budget ") + stamp, CaptureFileName::Origin::automatic));
        QVERIFY(store().updateNote(QStringLiteral("kept"), item.id).ok());
        QVERIFY(store().updateOCRText(QStringLiteral("old text"), item.id, item.fileName).value());
        const QString oldFolder = item.fileName.section(QLatin1Char('/'), 0, 0);

        const auto replaced = store().replaceImage(item.id, otherPngBytes, 30, 40, std::nullopt);
        const LibraryItem changed = replaced.value().value();
        // An automatic name described the old picture, so it falls back to the dated form. The
        // stamp stays the same, because the capture keeps its date.
        QCOMPARE(changed.captureFileName,
            CaptureFileName(QStringLiteral("Lumatrope ") + stamp, CaptureFileName::Origin::date));
        QCOMPARE(changed.fileName.section(QLatin1Char('/'), 1),
            QStringLiteral("Lumatrope ") + stamp + QLatin1String(".png"));
        QCOMPARE(changed.pixelWidth, 30);
        QCOMPARE(changed.pixelHeight, 40);
        QCOMPARE(changed.ocrText, std::nullopt); // the old text is dropped
        QCOMPARE(changed.note, QStringLiteral("kept"));
        QCOMPARE(changed.app, item.app);
        QCOMPARE(changed.source, item.source);
        QCOMPARE(changed.createdAt, item.createdAt);
        QCOMPARE(contents(store().filePath(changed)), otherPngBytes);
        // The replacement lives in a new revision folder, and the old one is removed once the
        // index no longer needs it.
        QVERIFY(!revisionFolders().contains(oldFolder));
        QCOMPARE(loaded(), QList<LibraryItem> { changed });

        // A record without a name gets the dated name of its date.
        LibraryItem unnamed = changed;
        unnamed.captureFileName.reset();
        QVERIFY(store().save({ unnamed }).ok());
        const LibraryItem dated = store().replaceImage(item.id, pngBytes, 1, 1, QStringLiteral("read")).value().value();
        QCOMPARE(dated.captureFileName, CaptureFileName::dated(at, std::nullopt, QTimeZone::systemTimeZone()));
        // A text handed in with the new picture is stored with it at once, so the picture need not
        // be read again.
        QCOMPARE(dated.ocrText, QStringLiteral("read"));
    }

    // A picture never replaces the file of a movie or a GIF: the record and its file stay as they were,
    // and the library says why.
    void replaceImageRefusesRecordings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<LibraryMediaKind>("kind");
        QTest::newRow("movie") << "take.mp4" << LibraryMediaKind::movie;
        QTest::newRow("GIF") << "loop.gif" << LibraryMediaKind::gif;
    }
    void replaceImageRefusesRecordings()
    {
        QFETCH(QString, name);
        QFETCH(LibraryMediaKind, kind);
        const QString source = m_env->root() + QLatin1Char('/') + name;
        // The bytes are no real recording: the kind is taken from the extension of the file.
        writeFile(source, "recording bytes");
        const LibraryItem recording
            = store().addMediaFile(source, std::nullopt, LibraryCaptureSource::recording, std::nullopt, utc(5)).value();
        QCOMPARE(recording.kind, kind);
        const Snapshot before = snapshot(store());

        const auto replaced = store().replaceImage(recording.id, otherPngBytes, 30, 40, std::nullopt);
        QVERIFY(!replaced);
        QCOMPARE(replaced.error().kind, LibraryStoreError::Kind::notAnImage);
        QCOMPARE(snapshot(store()), before);
        QCOMPARE(loaded(), QList<LibraryItem> { recording });
        // Checked on its own, because a snapshot holds the names of media files and not their
        // contents.
        QCOMPARE(contents(store().filePath(recording)), QByteArray("recording bytes"));
    }

    void addMediaFile()
    {
        const QString movie = m_env->root() + QLatin1String("/Clip.MOV");
        writeFile(movie, "movie bytes");
        const LibraryItem added
            = store().addMediaFile(movie, std::nullopt, LibraryCaptureSource::file, std::nullopt, utc(5)).value();
        QCOMPARE(added.kind, LibraryMediaKind::movie);
        // The extension is recognised in capitals and stored in small letters.
        QVERIFY(added.fileName.endsWith(QLatin1String(".mov")));
        QCOMPARE(added.pixelWidth, std::nullopt);
        QCOMPARE(contents(store().filePath(added)), QByteArray("movie bytes"));
        QVERIFY(QFileInfo::exists(movie)); // copied, not moved

        const QString gif = m_env->root() + QLatin1String("/loop.gif");
        writeFile(gif, "gif");
        QCOMPARE(
            store().addMediaFile(gif, std::nullopt, std::nullopt, std::nullopt, utc(5))->kind, LibraryMediaKind::gif);

        const QString text = m_env->root() + QLatin1String("/notes.TXT");
        writeFile(text, "text");
        const QStringList folders = revisionFolders();
        const auto refused = store().addMediaFile(text, std::nullopt, std::nullopt, std::nullopt, utc(5));
        QVERIFY(!refused);
        // The error names the extension as it was written, in capitals, and the unchanged folders
        // show that the file was refused before a revision was made.
        QCOMPARE(refused.error(), LibraryStoreError::unsupportedMediaExtension(QStringLiteral("TXT")));
        QCOMPARE(revisionFolders(), folders);

        const QString bare = m_env->root() + QLatin1String("/noextension");
        writeFile(bare, "data");
        // A kind given by the caller stands in for the missing extension, and the stored file gets
        // ".dat" because there is none to copy.
        const LibraryItem kept
            = store().addMediaFile(bare, LibraryMediaKind::gif, std::nullopt, std::nullopt, utc(5)).value();
        QVERIFY(kept.fileName.endsWith(QLatin1String(".dat")));

        const auto missing = store().addMediaFile(
            m_env->root() + QLatin1String("/gone.mp4"), std::nullopt, std::nullopt, std::nullopt, utc(5));
        QVERIFY(!missing);
        // The list was taken after the movie and the first GIF, so only the file without an
        // extension adds a folder; the missing source leaves none behind.
        QCOMPARE(revisionFolders().size(), folders.size() + 1);
    }

    // A finished take is renamed into its revision folder (the same file, private to the user);
    // across file systems it is copied and the source goes once the index names the copy.
    void moveMediaFile()
    {
        const QString take = m_env->root() + QLatin1String("/take.mp4");
        writeFile(take, "movie bytes");
        ::chmod(QFile::encodeName(take).constData(), 0644);
        const ino_t before = inode(take);
        const LibraryItem moved
            = store().moveMediaFile(take, LibraryCaptureSource::recording, std::nullopt, utc(5)).value();
        QCOMPARE(moved.kind, LibraryMediaKind::movie);
        QCOMPARE(moved.source, LibraryCaptureSource::recording);
        QVERIFY(!QFileInfo::exists(take));
        const QString stored = store().filePath(moved);
        // The same inode proves that the take was renamed and not copied.
        QCOMPARE(inode(stored), before);
        QCOMPARE(contents(stored), QByteArray("movie bytes"));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(stored).constData(), &info), 0);
        // The take was readable by others at 0644, and a rename keeps the mode, so the store has
        // to narrow it itself.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(loaded(), QList<LibraryItem> { moved });

        writeFile(take, "second take");
        // Refusing the move alone stands for a take on another file system and sends the store
        // down the copying way.
        m_files->failing = FaultyFiles::Step::move;
        const auto copied = store().moveMediaFile(take, LibraryCaptureSource::recording, std::nullopt, utc(6));
        m_files->failing = FaultyFiles::Step::none;
        QVERIFY(copied);
        QVERIFY(!QFileInfo::exists(take));
        QCOMPARE(contents(store().filePath(copied.value())), QByteArray("second take"));
        QCOMPARE(loaded().size(), 2);

        // A file of no media kind is refused and stays.
        const QString text = m_env->root() + QLatin1String("/take.txt");
        writeFile(text, "text");
        const auto refused = store().moveMediaFile(text, std::nullopt, std::nullopt, utc(7));
        QVERIFY(!refused);
        QCOMPARE(refused.error().kind, LibraryStoreError::Kind::unsupportedMediaExtension);
        QCOMPARE(contents(text), QByteArray("text"));
    }

    // Changes asked on the main thread are noted, so that tests of whole roads can hold that thread
    // to reading; a change on another thread is not.
    void changesOnTheMainThreadAreNoted()
    {
        // The notes are kept outside the store, so those of earlier tests have to be dropped
        // first.
        MainThreadLibraryChanges::clear();
        const LibraryItem item = addImage();
        QVERIFY(store().updateNote(QStringLiteral("n"), item.id));
        QVERIFY(store().updateNote(QStringLiteral("o"), item.id));
        // The note was changed twice but is listed once: the list names kinds of change, not
        // single calls.
        QCOMPARE(MainThreadLibraryChanges::noted(),
            (QStringList { QStringLiteral("addImage"), QStringLiteral("updateNote") }));
        MainThreadLibraryChanges::clear();
        std::thread writer([this, item] {
            (void)store().updateNote(QStringLiteral("m"), item.id);
            (void)store().addImage(pngBytes, 1, 1, std::nullopt, std::nullopt, utc(6));
        });
        // Joined before the list is read, so that both changes of the thread are over.
        writer.join();
        QCOMPARE(MainThreadLibraryChanges::noted(), QStringList());
        QCOMPARE(loaded().size(), 2);
    }

    void sharedIdentifiers()
    {
        const LibraryItem base = addImage();
        LibraryItem newer = base;
        newer.fileName = QStringLiteral("AAAA/newer.png");
        newer.createdAt = utc(9);
        LibraryItem older = base;
        older.fileName = QStringLiteral("AAAA/newer.png");
        older.createdAt = utc(1);
        // Two records with one id are saved with the older in front, against the usual order.
        QVERIFY(store().save({ older, newer }).ok());

        // With a shared id a note goes to the newest record only, the one of day 9, although it
        // was saved second.
        QCOMPARE(store().updateNote(QStringLiteral("n"), base.id).value()->createdAt, utc(9));
        QCOMPARE(loaded().at(1).note, std::nullopt);
        // The recognised text goes to both records instead, because both name the file that it was
        // read from.
        QCOMPARE(
            store().updateOCRTexts({ { base.id, { QStringLiteral("AAAA/newer.png"), QStringLiteral("t") } } }).value(),
            2);
        // Removing by id takes one record at a time, the newest first, so the one of day 1 is
        // left.
        QVERIFY(store().removeItem(base.id).ok());
        QCOMPARE(loaded().size(), 1);
        QCOMPARE(loaded().first().createdAt, utc(1));
    }

    void untrustedFileNames_data()
    {
        QTest::addColumn<QString>("fileName");
        // A file name must be one folder and one name below the media folder. The rows step
        // outside that shape in different ways.
        QTest::newRow("parent folder") << "../outside.png";
        QTest::newRow("absolute") << "/outside.png";
        QTest::newRow("no folder") << "outside.png";
        QTest::newRow("two levels") << "A/B/outside.png";
        QTest::newRow("current folder") << "./outside.png";
        QTest::newRow("empty file name") << "A/";
    }

    void untrustedFileNames()
    {
        QFETCH(QString, fileName);
        // Lies in the root, just above the media folder, so "../outside.png" really leads to it.
        const QString outside = root() + QLatin1String("/outside.png");
        writeFile(outside, "precious");
        QVERIFY(store().prepare().ok());
        const LibraryItem item(QUuid::createUuid(), LibraryMediaKind::image, fileName, utc(5));
        QVERIFY(store().save({ item }).ok());

        QCOMPARE(loaded(), QList<LibraryItem> { item }); // the document is still read
        // The empty path tells callers that there is no file they may open or delete.
        QVERIFY(store().filePath(item).isEmpty());
        QVERIFY(!store().updateCaptureFileName(
            CaptureFileName(QStringLiteral("x"), CaptureFileName::Origin::manual), item.id, std::nullopt));
        QVERIFY(revisionFolders().isEmpty());
        // The record can still be removed, but no path comes back that a caller might delete.
        QCOMPARE(store().removeItem(item.id).value(), QString());
        // Saved again because the removal just took the record out of the index.
        QVERIFY(store().save({ item }).ok());
        // Replacing is allowed, since it writes to a new revision folder and needs nothing from
        // the old name.
        const LibraryItem replaced = store().replaceImage(item.id, pngBytes, 1, 1, std::nullopt).value().value();
        QCOMPARE(contents(store().filePath(replaced)), pngBytes);
        QCOMPARE(contents(outside), QByteArray("precious"));
    }

    void recordsReachedThroughLinksAreDamagedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("revision folder linked outside") << QStringLiteral("folder link");
        QTest::newRow("file linked outside") << QStringLiteral("file link");
        QTest::newRow("media folder linked outside") << QStringLiteral("media link");
        QTest::newRow("pipe in a revision folder") << QStringLiteral("pipe");
        QTest::newRow("name leading outside") << QStringLiteral("name");
    }

    void recordsReachedThroughLinksAreDamagedAndLeftAlone()
    {
        // Another folder of the user's, with a file the record names through a link below the root.
        QFETCH(QString, kind);
        const QString documents = m_env->root() + QLatin1String("/Documents");
        writeFile(documents + QLatin1String("/taxes.png"), "precious");
        const QString media = root() + QLatin1String("/LibraryMedia");
        const QString folder = QStringLiteral("0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B");
        QString fileName = folder + QLatin1String("/taxes.png");
        // The media folder itself becomes a link to the environment's root, by way of
        // "Documents/..". The same file is then placed below that root, so the record's name would
        // resolve if the link were followed.
        if (kind == u"media link") {
            QVERIFY(QDir().mkpath(root()));
            QCOMPARE(::symlink(QFile::encodeName(documents + QLatin1String("/..")).constData(),
                         QFile::encodeName(media).constData()),
                0);
            writeFile(m_env->root() + QLatin1Char('/') + folder + QLatin1String("/taxes.png"), "precious");
        } else {
            // Left out for the linked media folder, because preparing the library first would put
            // a real folder in its place.
            QVERIFY(store().prepare().ok());
        }
        if (kind == u"folder link") {
            QCOMPARE(::symlink(QFile::encodeName(documents).constData(),
                         QFile::encodeName(media + QLatin1Char('/') + folder).constData()),
                0);
        } else if (kind == u"file link") {
            // Here the folder is real and only its last part is a link, so checking the folders
            // alone would not be enough.
            QVERIFY(QDir().mkpath(media + QLatin1Char('/') + folder));
            QCOMPARE(::symlink(QFile::encodeName(documents + QLatin1String("/taxes.png")).constData(),
                         QFile::encodeName(media + QLatin1Char('/') + fileName).constData()),
                0);
        } else if (kind == u"pipe") {
            // A pipe lies inside the library and is no link, but opening it could block, so it
            // must count as damaged as well.
            QVERIFY(QDir().mkpath(media + QLatin1Char('/') + folder));
            QCOMPARE(::mkfifo(QFile::encodeName(media + QLatin1Char('/') + fileName).constData(), 0600), 0);
        } else if (kind == u"name") {
            fileName = QStringLiteral("../../Documents/taxes.png");
        }
        const LibraryItem item(QUuid::createUuid(), LibraryMediaKind::image, fileName, utc(5));
        QVERIFY(store().save({ item }).ok());

        // Gives the state together with a path or a message, where filePath() only gives an empty
        // path for the same record.
        const LibraryFileLocation location = store().locate(item);
        QVERIFY(location.isDamaged());
        QVERIFY(location.path.isEmpty());
        QVERIFY2(location.problem.startsWith(QLatin1String("This capture is damaged")), qPrintable(location.problem));
        QVERIFY(store().filePath(item).isEmpty());
        QVERIFY(!store()
                     .updateCaptureFileName(
                         CaptureFileName(QStringLiteral("x"), CaptureFileName::Origin::manual), item.id, std::nullopt)
                     .ok());
        // The damaged record can be taken out of the list, with no path returned, so the file
        // behind the link is not deleted.
        QCOMPARE(store().removeItem(item.id).value(), QString());
        QCOMPARE(contents(documents + QLatin1String("/taxes.png")), QByteArray("precious"));
    }

    void aMissingFileIsMissingNotDamaged()
    {
        const LibraryItem item = addImage();
        QCOMPARE(store().locate(item).state, LibraryFileLocation::State::present);
        const QString path = store().filePath(item);
        QVERIFY(QFile::remove(path));
        const LibraryFileLocation location = store().locate(item);
        QCOMPARE(location.state, LibraryFileLocation::State::missing);
        // The path is still given for a missing file, unlike for a damaged record, since the name
        // itself is in order.
        QCOMPARE(location.path, path);
        // The result stays the same when the whole revision folder is gone.
        QVERIFY(QDir().rmdir(QFileInfo(path).path()));
        QCOMPARE(store().locate(item).state, LibraryFileLocation::State::missing);
    }

    void everythingTheLibraryMakesIsPrivate()
    {
        // Captures can show anything that was on the screen: nothing of the library is for other users,
        // whatever the umask lets through.
        const mode_t umaskBefore = ::umask(022);
        // Looks at the entry itself and not through a link. A path that is not there gives a value
        // that no expected mode equals.
        const auto modeOf = [](const QString &path) {
            struct stat info = {};
            return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? mode_t(info.st_mode & 0777) : mode_t(-1);
        };
        const QString movie = m_env->root() + QLatin1String("/take.mp4");
        writeFile(movie, "movie");
        const LibraryItem picture = addImage();
        const LibraryItem recording
            = store().addMediaFile(movie, std::nullopt, LibraryCaptureSource::recording, std::nullopt, utc(6)).value();
        const LibraryItem renamed
            = store()
                  .updateCaptureFileName(CaptureFileName(QStringLiteral("Named"), CaptureFileName::Origin::manual),
                      picture.id, std::nullopt)
                  .value()
                  .value();
        const LibraryItem replaced
            = store().replaceImage(renamed.id, otherPngBytes, 1, 1, std::nullopt).value().value();
        // A revision folder no record names goes to "Recovered".
        const QString orphan = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        writeFile(root() + QLatin1String("/LibraryMedia/") + orphan + QLatin1String("/left.png"), pngBytes);
        QCOMPARE(store().sweepLeftovers().recovered.size(), 1);
        ::umask(umaskBefore);

        QCOMPARE(modeOf(root()), mode_t(0700));
        QCOMPARE(modeOf(store().mediaPath()), mode_t(0700));
        QCOMPARE(modeOf(store().indexPath()), mode_t(0600));
        QCOMPARE(modeOf(root() + QLatin1String("/Recovered")), mode_t(0700));
        // The picture was renamed and then replaced, so of its three revisions only the last still
        // exists.
        for (const LibraryItem &item : { recording, replaced }) {
            const QString path = store().filePath(item);
            QVERIFY(!path.isEmpty());
            QCOMPARE(modeOf(path), mode_t(0600));
            QCOMPARE(modeOf(QFileInfo(path).path()), mode_t(0700));
        }
    }

    void theLockMakesAPrivateLibrary()
    {
        // The program takes the library's lock before anything else is in it.
        const mode_t umaskBefore = ::umask(022);
        QString error;
        // Nothing has made the library's folder yet, so taking the lock has to create it, with the
        // private mode from the start.
        const std::unique_ptr<LibraryLock> lock = LibraryLock::acquire(root(), QStringLiteral("here"), &error);
        ::umask(umaskBefore);
        QVERIFY2(lock, qPrintable(error));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(root()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QCOMPARE(::stat(QFile::encodeName(root() + QLatin1Char('/') + QLatin1String(LibraryLock::fileName)).constData(),
                     &info),
            0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void anOlderLibraryIsClosedToOthers()
    {
        // A library an older version made readable by everyone.
        QVERIFY(QDir().mkpath(root() + QLatin1String("/LibraryMedia")));
        // The modes are set explicitly, since those of a new folder depend on the mask of the user
        // who runs the test.
        QVERIFY(::chmod(QFile::encodeName(root()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(root() + QLatin1String("/LibraryMedia")).constData(), 0755) == 0);
        // Preparing narrows folders that already exist, not only those it makes: both go from 0755
        // to 0700.
        QVERIFY(store().prepare().ok());
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(root()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QCOMPARE(::stat(QFile::encodeName(store().mediaPath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    void trustedFileNames()
    {
        // Two dots inside a name or at its start are harmless; only a part that consists of
        // exactly two dots leads upwards and is refused.
        QVERIFY(
            LibraryHistoryStore::isTrustedFileName(QStringLiteral("0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B/a..b.png")));
        QVERIFY(LibraryHistoryStore::isTrustedFileName(QStringLiteral("folder/..png")));
        QVERIFY(!LibraryHistoryStore::isTrustedFileName(QStringLiteral("folder/..")));
        QVERIFY(!LibraryHistoryStore::isTrustedFileName(QString()));
    }

    void indexThatIsNoFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    void indexThatIsNoFileIsRefusedAtOnce()
    {
        // A pipe would block an ordinary open for ever; a device would be read without end.
        QFETCH(QString, kind);
        // Only the root is made, because each row puts something of its own in the place of the
        // index.
        QVERIFY(QDir().mkpath(root()));
        const QByteArray index = QFile::encodeName(store().indexPath());
        if (kind == u"pipe")
            QCOMPARE(::mkfifo(index.constData(), 0600), 0);
        else if (kind == u"zero")
            QCOMPARE(::symlink("/dev/zero", index.constData()), 0);
        else
            QVERIFY(QDir().mkdir(store().indexPath()));

        const auto items = store().load();
        QVERIFY(!items.ok());
        QVERIFY2(
            items.error().message.contains(QLatin1String("not a regular file")), qPrintable(items.error().message));
        // The helper gives a null id when an addition fails. The missing revision folder shows
        // that the index was examined before the picture was stored.
        QVERIFY(addImage().id.isNull());
        QVERIFY(revisionFolders().isEmpty());
    }

    void oneWriterPerLibrary()
    {
        const LibraryItem first = addImage(utc(1));
        QVERIFY(!first.id.isNull());
        const Snapshot before = snapshot(store());

        // Another program holds the library: every change fails before it touches anything.
        QProcess holder;
        // Starts this same program in its other mode. A second process is needed because the lock
        // does not count as held elsewhere within the process that owns it.
        holder.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--hold-library"), root() });
        // The child prints a line only after it has the lock, so the first output means that the
        // library is taken.
        QVERIFY(holder.waitForReadyRead(10000));
        QVERIFY(LibraryLock::heldElsewhere(root()));
        // The holder leaves a contact text with its lock, so that others can find out how to reach
        // it.
        QCOMPARE(LibraryLock::holderContact(root()), QStringLiteral("/nowhere/lumatrope.socket"));
        const auto added = store().addImage(pngBytes, 1, 1, std::nullopt, std::nullopt, utc(2));
        QVERIFY(!added.ok());
        // The change fails for the sake of the lock, and the message says so instead of reporting
        // a broken file.
        QVERIFY(added.error().message.contains(QLatin1String("Another Lumatrope")));
        QVERIFY(!store().updateNote(QStringLiteral("note"), first.id).ok());
        QVERIFY(store().load().ok()); // reading stays open to all
        QVERIFY(snapshot(store()) == before);
        QString error;
        QVERIFY(!LibraryLock::acquire(root(), QString(), &error));
        QVERIFY(error.contains(QLatin1String("Another Lumatrope")));

        // The holder ends, however it ends: the lock is free again.
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(!LibraryLock::heldElsewhere(root()));
        QVERIFY(LibraryLock::holderContact(root()).isEmpty());
        {
            const std::unique_ptr<LibraryLock> lock = LibraryLock::acquire(root(), QStringLiteral("/here"), &error);
            QVERIFY2(lock, qPrintable(error));
            // The lock lives until the end of this block, so the addition below runs while it is
            // held.
            QVERIFY(!LibraryLock::heldElsewhere(root())); // held by this process: its store writes
            QVERIFY(!addImage(utc(3)).id.isNull());
        }
        // The first picture and the one added under the own lock; the attempts made meanwhile left
        // no record.
        QCOMPARE(loaded().size(), 2);
    }

    void leftoversAreSwept()
    {
        const LibraryItem kept = addImage(utc(1));
        const QString media = store().mediaPath();
        // Three folders that no record names: one with a picture, one empty, and one whose UUID is
        // in small letters. The two with content are recovered and the empty one is just removed.
        const QString orphan = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString empty = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString lower = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        writeFile(media + QLatin1Char('/') + orphan + QLatin1String("/Lumatrope 2024-11-05.png"), pngBytes);
        writeFile(media + QLatin1Char('/') + lower + QLatin1String("/a.png"), pngBytes);
        QVERIFY(QDir().mkpath(media + QLatin1Char('/') + empty));
        // The folder is not named like a revision, so it belongs to the user and must stay.
        writeFile(media + QLatin1String("/Not a revision/keep.txt"), "mine");
        writeFile(root() + QLatin1String("/.history.json.1a2b3c4d.tmp"), "[");
        writeFile(root() + QLatin1String("/.history.json.9f8e7d6c.tmp"), "[");
        // Looks like a temporary file but not like one of the index, so the sweep must leave it.
        writeFile(root() + QLatin1String("/.notes.json.1a2b3c4d.tmp"), "not ours");
        // A name already taken in "Recovered" is not overwritten.
        writeFile(root() + QLatin1String("/Recovered/") + orphan + QLatin1String("/older.png"), "older");
        const QByteArray index = contents(store().indexPath());

        const LibraryLeftovers leftovers = store().sweepLeftovers();
        QVERIFY2(leftovers.error.isEmpty(), qPrintable(leftovers.error));
        QCOMPARE(leftovers.temporaryIndexFilesRemoved, 2);
        QCOMPARE(leftovers.recoveredFolder, root() + QLatin1String("/Recovered"));
        // The empty folder is not reported, because nothing in it could be lost.
        QCOMPARE(leftovers.recovered.size(), 2);
        QVERIFY(!QFileInfo::exists(root() + QLatin1String("/.history.json.1a2b3c4d.tmp")));
        QVERIFY(QFileInfo::exists(root() + QLatin1String("/.notes.json.1a2b3c4d.tmp")));
        // The folder's name was taken in "Recovered", so the second one gets "-2" and both
        // pictures survive.
        QCOMPARE(
            contents(root() + QLatin1String("/Recovered/") + orphan + QLatin1String("-2/Lumatrope 2024-11-05.png")),
            pngBytes);
        QCOMPARE(contents(root() + QLatin1String("/Recovered/") + orphan + QLatin1String("/older.png")),
            QByteArray("older"));
        QCOMPARE(contents(root() + QLatin1String("/Recovered/") + lower + QLatin1String("/a.png")), pngBytes);
        QStringList left = revisionFolders();
        left.sort();
        QStringList expected { kept.fileName.section(QLatin1Char('/'), 0, 0), QStringLiteral("Not a revision") };
        expected.sort();
        QCOMPARE(left, expected);
        QCOMPARE(contents(store().indexPath()), index); // never added back on a guess
        QVERIFY(QFileInfo(store().filePath(kept)).isFile());

        // Nothing left: a second start finds nothing to tell.
        const LibraryLeftovers again = store().sweepLeftovers();
        // The first sweep moved or removed what it found, so repeating it at each start reports
        // nothing twice.
        QCOMPARE(again.temporaryIndexFilesRemoved, 0);
        QVERIFY(again.recovered.isEmpty());
    }

    // A capture trashed from the library and restored from the desktop's trash to its place is the
    // user's capture again: the next sweep lists it as it was, not in "Recovered". A folder that no
    // kept record names still goes there.
    void aCaptureRestoredFromTheTrashReturns()
    {
        const LibraryItem kept = addImage(utc(1));
        // The note makes the record more than its file: it can come back only from a record that
        // was kept aside.
        const LibraryItem noted = store().updateNote(QStringLiteral("keep this"), addImage(utc(2)).id).value().value();
        const QString path = store().filePath(noted);
        const QString folder = QFileInfo(path).absolutePath();
        // The removal also puts the record aside, which is what the later sweep relies on.
        QCOMPARE(store().removeItem(noted.id).value(), path);
        // As the trash does: the file goes, and its emptied folder; the user restores both.
        const QString trashed = m_env->root() + QLatin1String("/trashed.png");
        QVERIFY(QFile::rename(path, trashed));
        QVERIFY(QDir().rmdir(folder));
        QCOMPARE(loaded(), QList<LibraryItem> { kept });
        // The file has to return to exactly its old path, because the sweep compares folders with
        // the paths of the kept records.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::rename(trashed, path));
        const QString orphan = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        writeFile(store().mediaPath() + QLatin1Char('/') + orphan + QLatin1String("/a.png"), pngBytes);

        const LibraryLeftovers leftovers = store().sweepLeftovers();
        QVERIFY2(leftovers.error.isEmpty(), qPrintable(leftovers.error));
        // Restored with its id, date and note, whereas the folder below, which no kept record
        // names, is recovered as files only.
        QCOMPARE(leftovers.returned, QList<LibraryItem> { noted });
        QCOMPARE(leftovers.recovered, QStringList { root() + QLatin1String("/Recovered/") + orphan });
        QCOMPARE(loaded(), (QList<LibraryItem> { noted, kept }));
        QCOMPARE(contents(store().filePath(noted)), pngBytes);
        // Once back, the kept record is let go: trashed again and not restored, it stays away.
        QVERIFY(TrashedRecords(root()).load().isEmpty());
        QCOMPARE(store().removeItem(noted.id).value(), path);
        // Trashing it once more keeps the record aside again, just as the first time.
        QCOMPARE(TrashedRecords(root()).load(), QList<LibraryItem> { noted });
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().rmdir(folder));
        const LibraryLeftovers again = store().sweepLeftovers();
        // The file was not put back, so the kept record alone must not bring an entry without a
        // picture into the library.
        QVERIFY(again.returned.isEmpty());
        QCOMPARE(loaded(), QList<LibraryItem> { kept });
    }

    // Only the newest records are kept aside, and none that cannot be read is trusted.
    void trashedRecordsAreBounded()
    {
        const TrashedRecords trashed(root());
        QVERIFY(QDir().mkpath(root()));
        // Three more than the limit, so that the oldest entries have to make room. The days repeat
        // after 20, which keeps each date valid.
        for (int n = 0; n < TrashedRecords::limit + 3; ++n) {
            LibraryItem item(QUuid::createUuid(), LibraryMediaKind::image,
                QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1String("/a.png"),
                utc(1 + n % 20));
            QCOMPARE(trashed.remember(item), std::nullopt);
        }
        QCOMPARE(trashed.load().size(), TrashedRecords::limit);
        // The kept records carry the same private details as the index, so neither the group nor
        // others may read them.
        QCOMPARE(QFileInfo(trashed.path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
        writeFile(trashed.path(), "[{ damaged");
        // A damaged file gives an empty list and no error, since losing the kept records costs no
        // capture.
        QVERIFY(trashed.load().isEmpty());
    }

    void leftoversOfADamagedLibraryStayPut()
    {
        const QString orphan = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        writeFile(store().mediaPath() + QLatin1Char('/') + orphan + QLatin1String("/a.png"), pngBytes);
        writeFile(store().indexPath(), "{ damaged");
        writeFile(root() + QLatin1String("/.history.json.1a2b3c4d.tmp"), "[");
        const LibraryLeftovers leftovers = store().sweepLeftovers();
        QVERIFY(!leftovers.error.isEmpty());
        // A temporary file of the index can go even now, because removing it needs no knowledge of
        // the records.
        QCOMPARE(leftovers.temporaryIndexFilesRemoved, 1);
        // With an index that cannot be read, nobody can tell which folders are still named by a
        // record. Moving them out would tear captures from a library that may yet be mended.
        QVERIFY(leftovers.recovered.isEmpty());
        QCOMPARE(revisionFolders(), QStringList { orphan });
        QCOMPARE(contents(store().indexPath()), QByteArray("{ damaged"));
    }

    // A child process changes the library without pause and is killed at some moment; the index
    // must load, name only existing files, and hold every addition the child finished.
    void survivesBeingKilled()
    {
        // A library large enough that a write of the index takes a while.
        QList<LibraryItem> seed;
        const QString text = QString(QStringLiteral("seed text ")).repeated(30);
        // Each of the 400 records carries 300 characters of text, so every change rewrites more
        // than 120,000 characters and a kill has a fair chance to fall into a write.
        for (int i = 0; i < 400; ++i) {
            const QString folder = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            LibraryItem item(QUuid::createUuid(), LibraryMediaKind::image, folder + QLatin1String("/seed.png"),
                utc(1, 0, 0, i % 60), 10, 10, std::nullopt, text);
            // Each record gets a real picture, since the test later demands a file for whatever
            // the index names.
            writeFile(store().mediaPath() + QLatin1Char('/') + item.fileName, pngBytes);
            seed << item;
        }
        QVERIFY(store().save(seed).ok());

        // Collects ids over all rounds, so an addition of an early child must still be there after
        // the later kills unless a child announced its removal.
        QSet<QString> finished;
        // A fixed seed gives the same numbers of lines in each run, though the exact moments of
        // the kills still vary.
        QRandomGenerator random(7);
        for (int round = 0; round < 8; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--keep-changing-library"), root() });
            QVERIFY(child.waitForStarted());
            // The child is killed after 2 to 21 reported lines, so sometimes early and sometimes
            // well into its work.
            const int lines = 2 + int(random.bounded(20));
            int seen = 0;
            // Takes the lines that have arrived and keeps the set up to date: a plus adds an id
            // and the other sign takes it out. It also answers true when the child has ended, so
            // the wait does not run to its limit in vain.
            auto readLines = [&] {
                while (child.canReadLine()) {
                    const QString line = QString::fromLatin1(child.readLine()).trimmed();
                    ++seen;
                    if (line.startsWith(QLatin1Char('+')))
                        finished.insert(line.mid(1));
                    else
                        finished.remove(line.mid(1));
                }
                return seen >= lines || child.state() == QProcess::NotRunning;
            };
            QTRY_VERIFY_WITH_TIMEOUT(readLines(), 120000);
            // A child that stopped by itself met an error, and killing it would hide that.
            QCOMPARE(child.state(), QProcess::Running);
            child.kill();
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // Lines printed just before the kill may still lie in the pipe. Leaving out a removal
            // among them would make the check below demand a record that is rightly gone.
            readLines();

            const auto items = store().load();
            QVERIFY2(items.ok(), qPrintable(items.ok() ? QString() : items.error().message));
            QSet<QString> present;
            for (const LibraryItem &item : items.value()) {
                // The picture must be in place before the index names it, so a kill at any moment
                // may leave a file without a record but never a record without a file.
                QVERIFY2(QFileInfo(store().filePath(item)).isFile(), qPrintable(item.fileName));
                present.insert(item.id.toString(QUuid::WithoutBraces));
            }
            // Only one direction is checked: the library may hold more than was reported, as when
            // the kill fell between the addition and its line.
            for (const QString &id : std::as_const(finished))
                QVERIFY2(present.contains(id), qPrintable(id));
        }
        // Guards against a run in which hardly any addition was finished and the checks above had
        // nothing to examine.
        QVERIFY(finished.size() >= 4);

        // The next start tidies up without losing a record or a picture.
        const QList<LibraryItem> before = loaded();
        const LibraryLeftovers leftovers = store().sweepLeftovers();
        QVERIFY2(leftovers.error.isEmpty(), qPrintable(leftovers.error));
        QCOMPARE(loaded(), before);
        QVERIFY(QDir(root()).entryList({ QStringLiteral(".history.json.*") }, QDir::Files | QDir::Hidden).isEmpty());
        // After the sweep each record has exactly one folder; those of interrupted additions and
        // finished removals are gone.
        QCOMPARE(revisionFolders().size(), before.size());
        // Empty folders are deleted and not kept as recovered, so each folder reported here has to
        // hold something.
        for (const QString &folder : leftovers.recovered)
            QVERIFY(!QDir(folder).isEmpty());
    }
};

// Written out instead of using the Qt macro, because the program has two further modes for child
// processes. They are chosen before the test object is made, so a child runs no tests.
int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-library") == 0) {
        QCoreApplication app(argc, argv);
        QString error;
        const std::unique_ptr<LibraryLock> lock = LibraryLock::acquire(
            QString::fromLocal8Bit(argv[2]), QStringLiteral("/nowhere/lumatrope.socket"), &error);
        // Without the lock the child prints nothing and ends, so the waiting parent fails instead
        // of going on without a holder.
        if (!lock)
            return 3;
        // The parent waits for this line as the sign that the lock is taken. It is flushed at once
        // because the process then sleeps until it is killed.
        std::puts("held");
        std::fflush(stdout);
        ::pause();
        return 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "--keep-changing-library") == 0) {
        QCoreApplication app(argc, argv);
        // Returns only after an error, since the loop inside has no end of its own.
        return keepChangingLibrary(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    LibraryHistoryStoreTest test;
    // Tells Qt Test where this source file lies, which its own main macros would otherwise do.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_libraryhistorystore.moc"
