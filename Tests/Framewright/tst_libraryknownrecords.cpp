#include "Framewright/Library/LibraryStoreQueue.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>

// The GUI thread knows the library's records from memory: the writer reads them, with where their
// files lie, after each change and once at the start, and hands them over before the change's own
// answer comes, so that whoever hears of a change finds it without reading the disk.
class LibraryKnownRecordsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    int m_published = 0;

    QString root() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    static QByteArray png()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        PatternWindow::pattern(QSize(6, 4)).save(&buffer, "PNG");
        return bytes;
    }

    static LibraryItem add(LibraryHistoryStore &store)
    {
        return store.addImage(png(), 6, 4, LibraryCaptureSource::area, std::nullopt, QDateTime::currentDateTime())
            .value();
    }

    std::unique_ptr<LibraryStoreQueue> makeQueue()
    {
        auto queue = std::make_unique<LibraryStoreQueue>(root(), [this] { ++m_published; });
        LibraryStoreQueue *made = queue.get();
        if (!QTest::qWaitFor([made] { return made->isKnown(); }, 5000))
            return nullptr;
        return queue;
    }

    // Runs a job that changes nothing and waits for its answer.
    static bool nothingJob(LibraryStoreQueue &queue, QObject *context)
    {
        bool answered = false;
        whenReady(queue.run([] {}), context, [&answered] { answered = true; });
        return QTest::qWaitFor([&answered] { return answered; }, 5000);
    }

private Q_SLOTS:
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_published = 0;
    }

    void cleanup() { m_isolated.reset(); }

    void theFirstReadHoldsWhatIsOnDisk()
    {
        LibraryHistoryStore store(root());
        QVERIFY(store.prepare());
        const LibraryItem first = add(store);
        const LibraryItem second = add(store);
        const std::unique_ptr<LibraryStoreQueue> queue = makeQueue();
        QVERIFY(queue);
        QCOMPARE(m_published, 1);
        QCOMPARE(queue->knownRecords().value().size(), 2);
        QCOMPARE(queue->knownRecord(first.id)->fileName, first.fileName);
        QCOMPARE(queue->known().location(second).state, LibraryFileLocation::State::present);
        QCOMPARE(queue->known().filePath(second), store.filePath(second));
        // A job that changed nothing hands nothing over.
        QVERIFY(nothingJob(*queue, this));
        QCOMPARE(m_published, 1);
    }

    void aChangeIsKnownBeforeItsAnswer()
    {
        const std::unique_ptr<LibraryStoreQueue> queue = makeQueue();
        QVERIFY(queue);
        QVERIFY(queue->knownRecords().value().isEmpty());
        LibraryHistoryStore *store = &queue->store();
        std::optional<LibraryItem> atAnswer;
        std::optional<LibraryItem> added;
        whenReady(queue->run([store] { return std::optional(add(*store)); }), this,
            [&](const std::optional<LibraryItem> &item) {
                added = item;
                atAnswer = queue->knownRecord(item->id);
            });
        QTRY_VERIFY(added.has_value());
        QVERIFY(atAnswer.has_value());
        QCOMPARE(atAnswer->fileName, added->fileName);
        QVERIFY(QFile::exists(queue->known().filePath(*added)));
    }

    // Only this program writes its library, but a change made by hand is seen once the writer next
    // looks at the index.
    void aChangeFromOutsideIsKnownAfterTheWriterLooks()
    {
        LibraryHistoryStore outside(root());
        QVERIFY(outside.prepare());
        const LibraryItem item = add(outside);
        const std::unique_ptr<LibraryStoreQueue> queue = makeQueue();
        QVERIFY(queue);
        QVERIFY(outside.removeItem(item.id).ok());
        QVERIFY(queue->knownRecord(item.id).has_value());
        bool answered = false;
        whenReady(queue->run([queue = queue.get(), id = item.id] { return queue->current(id).has_value(); }), this,
            [&answered](bool) { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(!queue->knownRecord(item.id).has_value());
        // An item the library no longer holds has no file in it.
        QCOMPARE(queue->known().location(item).state, LibraryFileLocation::State::missing);
        QVERIFY(queue->known().filePath(item).isEmpty());
    }

    void aDamagedRecordIsKnownAsDamaged()
    {
        LibraryHistoryStore store(root());
        QVERIFY(store.prepare());
        LibraryItem item = add(store);
        item.fileName = QStringLiteral("../../outside.png");
        QVERIFY(store.save({ item }).ok());
        const std::unique_ptr<LibraryStoreQueue> queue = makeQueue();
        QVERIFY(queue);
        QVERIFY(queue->known().location(item).isDamaged());
        QVERIFY(queue->known().filePath(item).isEmpty());
    }

    // An index that cannot be read is known as such, and read again after each job until it is mended.
    void anUnreadableIndexIsReadAgainUntilMended()
    {
        QVERIFY(QDir().mkpath(root()));
        QFile index(root() + QStringLiteral("/history.json"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("{ not an index");
        index.close();
        const std::unique_ptr<LibraryStoreQueue> queue = makeQueue();
        QVERIFY(queue);
        QVERIFY(!queue->knownRecords().ok());
        QVERIFY(QFile::remove(index.fileName()));
        QVERIFY(nothingJob(*queue, this));
        QVERIFY(queue->knownRecords().ok());
        QVERIFY(queue->knownRecords().value().isEmpty());
    }

    // A note queued for the writer shows in the known records at once, before the index holds it.
    void anExpectedNoteShowsAtOnce()
    {
        LibraryHistoryStore outside(root());
        QVERIFY(outside.prepare());
        const LibraryItem item = add(outside);
        const std::unique_ptr<LibraryStoreQueue> queue = makeQueue();
        QVERIFY(queue);
        (void)queue->store().expectNote(QStringLiteral("Harbour"), item.id);
        QCOMPARE(queue->knownRecord(item.id)->note, QStringLiteral("Harbour"));
        QCOMPARE(queue->knownRecords().value().first().note, QStringLiteral("Harbour"));
    }
};

QTEST_MAIN(LibraryKnownRecordsTest)
#include "tst_libraryknownrecords.moc"
