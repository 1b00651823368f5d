#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryTextReader.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QFile>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

namespace {

// A clock whose pending start the test fires by hand.
class FakeClock final : public LibraryTextReader::Clock
{
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        delays.append(delay);
        pending = std::move(fire);
    }
    void fire()
    {
        std::function<void()> start = std::exchange(pending, {});
        if (start)
            start();
    }

    QList<std::chrono::milliseconds> delays;
    std::function<void()> pending;
};

// The machine's power state, as the test switches it.
class FakePower final : public LibraryTextReader::Power
{
public:
    explicit FakePower(const bool &on) : m_on(on) { }
    bool lowPower() override { return m_on; }

private:
    const bool &m_on;
};

// Image files whose text the test scripts.
class ScriptedFiles final : public LibraryFileTextReading
{
public:
    std::function<QFuture<std::optional<QString>>(const QString &path)> read;

    QFuture<std::optional<QString>> readFile(const QString &path) override { return read(path); }
};

} // namespace

// The background text reader over a real library: when it reads, what it reads, how it commits, and
// what stops it, with a hand-driven clock, a scripted recogniser and a power switch.
class LibraryTextReaderTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<CaptureLibrary> m_library;
    std::unique_ptr<LibraryTextReader> m_reader;
    std::shared_ptr<FakeClock> m_clock;
    QStringList m_read; // paths, in order
    bool m_lowPower = false;
    FakePower m_power { m_lowPower };
    ScriptedFiles m_files;
    int m_parallel = 1;
    bool m_hold = false; // recognitions wait in m_held until the test answers them
    QList<std::shared_ptr<QPromise<std::optional<QString>>>> m_held;
    // Called after each recognition is answered (to change the power state midway, say).
    std::function<void(int)> m_afterRead;

    QList<LibraryItem> store(int count)
    {
        QList<LibraryItem> added;
        for (int i = 0; i < count; ++i) {
            std::optional<LibraryItem> stored;
            m_library->saveNamed(PatternWindow::pattern(QSize(8, 8)), LibraryCaptureSource::area, std::nullopt,
                QDateTime::currentDateTime().addSecs(-i),
                [&stored](const CaptureLibrary::SavedCapture &saved) { stored = saved.item; });
            // Stored on the library's writer thread.
            (void)QTest::qWaitFor([&stored] { return stored.has_value(); }, 10000);
            added.append(*stored);
        }
        return added;
    }

    int withText() const
    {
        int count = 0;
        const QList<LibraryItem> items = m_library->store().load().value();
        for (const LibraryItem &item : items)
            count += item.ocrText.has_value();
        return count;
    }

    void makeReader()
    {
        LibraryTextReader::Options options;
        options.clock = m_clock;
        options.power = &m_power;
        options.parallelReads = m_parallel;
        m_files.read = [this](const QString &path) {
            m_read << path;
            if (m_hold) {
                auto promise = std::make_shared<QPromise<std::optional<QString>>>();
                promise->start();
                m_held.append(promise);
                return promise->future();
            }
            const std::optional<QString> text
                = QFile::exists(path) ? std::optional(QStringLiteral("text %1").arg(m_read.size())) : std::nullopt;
            if (m_afterRead)
                m_afterRead(int(m_read.size()));
            return QtFuture::makeReadyFuture(text);
        };
        m_reader = std::make_unique<LibraryTextReader>(*m_library, m_files, options);
    }

    void runPass()
    {
        m_clock->fire();
        QTRY_VERIFY_WITH_TIMEOUT(!m_reader->isReading(), 5000);
    }

    // A pass over `images` new captures, begun, whose reads wait for the test's answers, `parallel` of
    // them under way at once.
    void startHeldPass(int images, int parallel)
    {
        store(images);
        m_parallel = parallel;
        m_hold = true;
        makeReader();
        m_clock->fire();
    }

    void answer(int read)
    {
        m_held.at(read)->addResult(QStringLiteral("text %1").arg(read));
        m_held.at(read)->finish();
    }

private Q_SLOTS:
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_library = std::make_unique<CaptureLibrary>(
            CaptureLibrary::Environment(), *m_preferences, m_isolated->dataHome() + QStringLiteral("/Framewright"));
        m_clock = std::make_shared<FakeClock>();
        m_read.clear();
        m_lowPower = false;
        m_parallel = 1;
        m_hold = false;
        m_held.clear();
        m_afterRead = {};
    }

    void cleanup()
    {
        m_reader.reset();
        m_library.reset();
        m_preferences.reset();
        m_isolated.reset();
    }

    void schedule()
    {
        makeReader();
        QCOMPARE(m_clock->delays, (QList<std::chrono::milliseconds> { LibraryTextReader::firstDelay }));
        store(10);
        // Every change pushes the pending start back: ten changes give one pass, 3 s after the last.
        QCOMPARE(m_clock->delays.size(), 11);
        QCOMPARE(m_clock->delays.last(), LibraryTextReader::changeDelay);
        m_reader->powerStateChanged();
        QCOMPARE(m_clock->delays.last(), LibraryTextReader::powerDelay);
        runPass();
        QCOMPARE(m_read.size(), 10);
        QCOMPARE(withText(), 10);
        // The commit is a change too, once written; the pass it schedules finds nothing.
        QTRY_COMPARE(m_clock->delays.last(), LibraryTextReader::changeDelay);
        runPass();
        QCOMPARE(m_read.size(), 10);
    }

    void commitsInBatchesOfTwenty_data()
    {
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("commits");
        QTest::newRow("45: after the 20th, the 40th and the 45th") << 45 << 3;
        QTest::newRow("20: one full batch") << 20 << 1;
        QTest::newRow("21: a full batch and one left for the end") << 21 << 2;
    }

    void commitsInBatchesOfTwenty()
    {
        QFETCH(int, images);
        QFETCH(int, commits);
        store(images);
        makeReader();
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        runPass();
        QCOMPARE(m_read.size(), images);
        QTRY_COMPARE(changes.size(), commits);
        QCOMPARE(withText(), images);
    }

    void readsOnlyImagesAwaitingTextAndSkipsFailures()
    {
        const QList<LibraryItem> added = store(3);
        bool written = false;
        m_library->storeOCRText(QString(), added.at(0), [&written] { written = true; }); // read before: nothing found
        QTRY_VERIFY(written);
        QVERIFY(QFile::remove(m_library->store().filePath(added.at(1))));
        makeReader();
        runPass();
        QCOMPARE(m_read.size(), 2);
        QCOMPARE(m_reader->unreadable(), QSet<QString> { added.at(1).fileName });
        m_clock->fire();
        m_reader->powerStateChanged();
        runPass();
        QCOMPARE(m_read.size(), 2); // the missing file is not tried again in this run
    }

    void lowPowerStopsBeforeTheNextImage()
    {
        store(5);
        makeReader();
        m_lowPower = true;
        runPass();
        QVERIFY(m_read.isEmpty());
        m_lowPower = false;
        m_reader->powerStateChanged();
        m_afterRead = [this](int read) { m_lowPower = read >= 2; };
        runPass();
        QCOMPARE(m_read.size(), 2);
        QCOMPARE(withText(), 2); // what was read is committed
        m_afterRead = {};
        m_lowPower = false;
        m_reader->powerStateChanged();
        QCOMPARE(m_clock->delays.last(), LibraryTextReader::powerDelay);
        runPass();
        QCOMPARE(m_read.size(), 5);
    }

    // Three reads at a time: never more under way, each answer starting the next, until the backlog
    // is drained; the texts still reach the library in batches of twenty.
    void readsAFewAtATimeUntilTheBacklogIsDrained()
    {
        startHeldPass(25, 3);
        QCOMPARE(m_held.size(), 3);
        for (int answered = 0; answered < 25; ++answered) {
            answer(answered);
            QTRY_COMPARE_WITH_TIMEOUT(m_held.size(), std::min(25, answered + 1 + 3), 5000);
            if (answered + 1 == 20)
                QTRY_COMPARE_WITH_TIMEOUT(withText(), 20, 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_reader->isReading(), 5000);
        QCOMPARE(withText(), 25);
        QCOMPARE(QSet<QString>(m_read.begin(), m_read.end()).size(), 25); // each file once
    }

    // Low-power mode starts no further read; the reads under way finish and are committed.
    void lowPowerLetsTheReadsUnderWayFinish()
    {
        startHeldPass(6, 3);
        QCOMPARE(m_held.size(), 3);
        m_lowPower = true;
        for (int read = 0; read < 3; ++read)
            answer(read);
        QTRY_VERIFY_WITH_TIMEOUT(!m_reader->isReading(), 5000);
        QCOMPARE(m_held.size(), 3);
        QCOMPARE(withText(), 3);
    }

    void aChangeDuringAPassReadsOnceMore()
    {
        startHeldPass(2, 1);
        QVERIFY(m_reader->isReading());
        QCOMPARE(m_read.size(), 1);
        store(1); // a change while reading: its pass is folded into the running one
        m_clock->fire();
        m_hold = false;
        answer(0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_reader->isReading(), 5000);
        QCOMPARE(m_read.size(), 3);
        QCOMPARE(withText(), 3);
    }

    void aPendingEditKeepsItsItemWithoutText()
    {
        const QList<LibraryItem> added = store(1);
        CaptureLibrary::Environment environment;
        auto encoded = std::make_shared<QPromise<std::optional<QByteArray>>>();
        encoded->start();
        // A library whose background encoding waits, so the edit stays pending.
        environment.encodePNG = [encoded](const QImage &) { return encoded->future(); };
        m_library = std::make_unique<CaptureLibrary>(
            environment, *m_preferences, m_isolated->dataHome() + QStringLiteral("/Framewright"));
        QTRY_VERIFY(m_library->recordsKnown());
        makeReader();
        m_library->replaceImage(added.first().id, PatternWindow::pattern(QSize(9, 9)), false, std::nullopt);
        runPass();
        QCOMPARE(m_read.size(), 1);
        QCOMPARE(withText(), 0);
        encoded->addResult(std::nullopt);
        encoded->finish();
    }
};

QTEST_MAIN(LibraryTextReaderTest)
#include "tst_librarytextreader.moc"
