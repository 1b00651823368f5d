#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Notes/CaptureNoteModel.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "LibraryFakes.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

enum class Change { note, clearedNote, rename, recognisedText };

} // namespace

Q_DECLARE_METATYPE(Change)

// The small changes of the library (notes, names, a picture's recognised text) go to the library's one writer
// thread, behind whatever it is storing, in the order they were asked for; the records answer a note
// at once, and the end of the program waits for what is queued.
class LibraryWriterTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    // The rename's question, answered by the test; it outlives the library.
    FakeLibraryDialogs m_dialogs;
    std::unique_ptr<CaptureLibrary> m_library;
    QStringList m_alerts;
    QString m_typedName;
    // The writer stops at the start of the next capture it stores until the test lets it go.
    std::atomic<bool> m_holding = false;
    QSemaphore m_gate;
    // The threads that reached each pause point, and how long a note write dawdles (a slow disk).
    QList<std::pair<QByteArray, QThread *>> m_points;
    QMutex m_pointsLock;
    std::atomic<int> m_noteDelayMs = 0;

    QString root() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    // The records as the index file holds them, read by a store of its own.
    static std::optional<LibraryItem> onDisk(const QString &root, const QUuid &id)
    {
        const LibraryResult<QList<LibraryItem>> records = LibraryHistoryStore(root).load();
        if (!records)
            return std::nullopt;
        for (const LibraryItem &record : records.value())
            if (record.id == id)
                return record;
        return std::nullopt;
    }
    std::optional<LibraryItem> onDisk(const QUuid &id) const { return onDisk(root(), id); }

    LibraryItem store()
    {
        std::optional<std::optional<LibraryItem>> answer;
        m_library->saveNamed(PatternWindow::pattern(QSize(16, 12)), LibraryCaptureSource::area, std::nullopt,
            QDateTime(QDate(2024, 11, 5), QTime(14, 3, 9)),
            [&answer](const CaptureLibrary::SavedCapture &saved) { answer = saved.item; });
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000) || !answer->has_value())
            return LibraryItem();
        return **answer;
    }

    // Starts storing another capture and holds the writer at its start.
    void holdTheWriter()
    {
        m_holding = true;
        m_library->saveNamed(PatternWindow::pattern(QSize(8, 8)), LibraryCaptureSource::area, std::nullopt,
            QDateTime::currentDateTime(), [](const CaptureLibrary::SavedCapture &) {});
        QTRY_VERIFY(pointReached("store"));
    }

    void letTheWriterGo()
    {
        m_holding = false;
        m_gate.release();
    }

    bool pointReached(const QByteArray &point)
    {
        const QMutexLocker locker(&m_pointsLock);
        for (const auto &[reached, thread] : std::as_const(m_points))
            if (reached == point)
                return true;
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_alerts.clear();
        m_points.clear();
        m_noteDelayMs = 0;
        m_holding = false;
        m_typedName = QStringLiteral("Lorikeet");
        CaptureLibrary::setPauseHookForTesting([this](const char *point) {
            {
                const QMutexLocker locker(&m_pointsLock);
                m_points.append({ QByteArray(point), QThread::currentThread() });
            }
            if (std::strcmp(point, "store") == 0 && m_holding)
                m_gate.acquire();
            if (std::strcmp(point, "note") == 0 && m_noteDelayMs > 0)
                QThread::msleep(ulong(m_noteDelayMs.load()));
        });
        m_dialogs.name = [this](const QString &) { return std::optional<QString>(m_typedName); };
        CaptureLibrary::Environment environment;
        environment.dialogs = &m_dialogs;
        m_library = std::make_unique<CaptureLibrary>(environment, *m_preferences, root());
        connect(m_library.get(), &CaptureLibrary::alertWanted, this, [this](const QString &text) { m_alerts << text; });
    }

    void cleanup()
    {
        if (m_holding)
            letTheWriterGo();
        m_library.reset();
        CaptureLibrary::setPauseHookForTesting({});
        m_preferences.reset();
        m_isolated.reset();
    }

    void aChangeReturnsBeforeTheWriterHasWrittenIt_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("note") << Change::note;
        QTest::newRow("cleared note") << Change::clearedNote;
        QTest::newRow("rename") << Change::rename;
        QTest::newRow("recognised text") << Change::recognisedText;
    }

    void aChangeReturnsBeforeTheWriterHasWrittenIt()
    {
        QFETCH(Change, change);
        const LibraryItem item = store();
        QVERIFY(!item.id.isNull());
        if (change == Change::clearedNote)
            QVERIFY(LibraryHistoryStore(root()).updateNote(QStringLiteral("Old"), item.id).ok());
        const std::optional<LibraryItem> before = onDisk(item.id);
        QVERIFY(before);

        // The writer is busy storing a capture: the change waits behind it, and this thread does not.
        holdTheWriter();
        QSignalSpy changes(m_library.get(), &LibraryController::FramewrightLibraryDidChange);
        switch (change) {
        case Change::note:
            QVERIFY(m_library->setNote(QStringLiteral("  Budget \n"), item.id));
            break;
        case Change::clearedNote:
            QVERIFY(m_library->setNote(std::nullopt, item.id));
            break;
        case Change::rename:
            m_library->rename(item);
            break;
        case Change::recognisedText:
            m_library->storeOCRText(QStringLiteral("invoice 42"), item);
            break;
        }
        QCOMPARE(onDisk(item.id), before);
        QCOMPARE(changes.size(), 0);
        // A note is answered at once, cleaned, by every reader of the records.
        if (change == Change::note)
            QCOMPARE(m_library->current(item)->note, QStringLiteral("Budget"));
        if (change == Change::clearedNote)
            QCOMPARE(m_library->current(item)->note, std::nullopt);

        letTheWriterGo();
        // The capture stored, then the change: each announced once written.
        QTRY_COMPARE(changes.size(), 2);
        const LibraryItem written = *onDisk(item.id);
        switch (change) {
        case Change::note:
            QCOMPARE(written.note, QStringLiteral("Budget"));
            break;
        case Change::clearedNote:
            QCOMPARE(written.note, std::nullopt);
            break;
        case Change::rename:
            QCOMPARE(written.captureFileName->stem, QStringLiteral("Lorikeet"));
            QVERIFY(written.fileName.endsWith(QStringLiteral("/Lorikeet.png")));
            QVERIFY(QFile::exists(m_library->store().filePath(written)));
            break;
        case Change::recognisedText:
            QCOMPARE(written.ocrText, QStringLiteral("invoice 42"));
            break;
        }
        QCOMPARE(*m_library->current(item), written);
        QVERIFY(m_alerts.isEmpty());
    }

    void notesTypedInQuickSuccessionLandInOrder()
    {
        const LibraryItem item = store();
        holdTheWriter();
        const QString typed = QStringLiteral("Quarterly budget for the northern region");
        for (qsizetype letters = 1; letters <= typed.size(); ++letters) {
            QVERIFY(m_library->setNote(typed.left(letters), item.id));
            QCOMPARE(m_library->current(item)->note, typed.left(letters).trimmed());
        }
        QCOMPARE(onDisk(item.id)->note, std::nullopt);
        letTheWriterGo();
        QTRY_COMPARE(onDisk(item.id)->note, typed);
        // Let every queued write end, then check nothing older came after the last.
        m_library->finishPendingWrites(QDeadlineTimer(5000));
        QCOMPARE(onDisk(item.id)->note, typed);

        // Once written, the records answer the index again: a note stored by another program shows once
        // the library's writer has next looked at the index.
        QVERIFY(LibraryHistoryStore(root()).updateNote(QStringLiteral("Elsewhere"), item.id).ok());
        bool looked = false;
        m_library->imageInBackground(item, [&looked](const QImage &) { looked = true; });
        QTRY_VERIFY(looked);
        QCOMPARE(m_library->current(item)->note, QStringLiteral("Elsewhere"));
    }

    void aNoteThatCannotBeWrittenIsSignalledAndAlerted()
    {
        const LibraryItem item = store();
        QVERIFY(LibraryHistoryStore(root()).updateNote(QStringLiteral("Kept"), item.id).ok());
        holdTheWriter();
        QSignalSpy failed(m_library.get(), &LibraryController::noteNotStored);
        QVERIFY(m_library->setNote(QStringLiteral(" Lost "), item.id));
        // The index goes bad before the writer reaches the note; a damaged index is never written.
        QFile index(m_library->store().indexPath());
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(index.write("[{") > 0);
        index.close();
        letTheWriterGo();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).value<QUuid>(), item.id);
        QCOMPARE(failed.first().at(1).value<std::optional<QString>>(), QStringLiteral("Lost"));
        QTRY_COMPARE(m_alerts.size(), 2); // the capture held at the writer, then the note
        QVERIFY2(m_alerts.last().startsWith(QStringLiteral("Lumatrope could not save this note.")),
            qPrintable(m_alerts.last()));
        QCOMPARE(index.size(), 2);
    }

    void anOpenNoteKeepsWhatFailedForItsClosingSave()
    {
        const LibraryItem item = store();
        CaptureNoteModel model(item.id, std::nullopt, *m_library);
        holdTheWriter();
        model.edit(QStringLiteral("Draft"));
        model.save();
        QCOMPARE(model.saved(), QStringLiteral("Draft"));
        const QString indexPath = m_library->store().indexPath();
        QFile index(indexPath);
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray good = index.readAll();
        index.close();
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(index.write("[{") > 0);
        index.close();
        QSignalSpy failed(m_library.get(), &LibraryController::noteNotStored);
        letTheWriterGo();
        QTRY_COMPARE(failed.size(), 1);
        // The field keeps the user's text; the model knows the library does not hold it.
        QCOMPARE(model.text(), QStringLiteral("Draft"));
        QVERIFY(model.saved() != QStringLiteral("Draft"));

        // Mended, the closing save sends it once more.
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(index.write(good) == good.size());
        index.close();
        model.save(true);
        QTRY_COMPARE(onDisk(item.id)->note, QStringLiteral("Draft"));
        QCOMPARE(model.text(), QStringLiteral("Draft"));
    }

    void theEndWaitsForQueuedNotes()
    {
        const LibraryItem item = store();
        // A slow disk: each note takes a while on the writer.
        m_noteDelayMs = 150;
        CaptureNoteModel typed(item.id, std::nullopt, *m_library);
        QVERIFY(m_library->setNote(QStringLiteral("First"), item.id));
        // A note still waiting for its half second when the program ends is written too.
        typed.edit(QStringLiteral("Last words"));
        QVERIFY(typed.isSavePending());
        m_library->finishPendingWrites(QDeadlineTimer(5000));
        QCOMPARE(onDisk(item.id)->note, QStringLiteral("Last words"));
        const QMutexLocker locker(&m_pointsLock);
        int notes = 0;
        for (const auto &[point, thread] : std::as_const(m_points)) {
            if (point == "note") {
                ++notes;
                QVERIFY(thread != QThread::currentThread());
            }
        }
        QCOMPARE(notes, 2);
    }
};

QTEST_MAIN(LibraryWriterTest)
#include "tst_librarywriter.moc"
