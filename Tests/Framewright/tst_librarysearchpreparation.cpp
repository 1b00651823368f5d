#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/LibrarySearchPreparation.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibrarySearch.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/IsolatedEnvironment.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Friday 12 December 2025, 15:45 in Berlin.
const QDateTime friday(QDate(2025, 12, 12), QTime(15, 45), berlin);

// More records than one task of a pass takes, spread over more than a year, with notes and text.
QList<LibraryItem> manyRecords(int count)
{
    static const QStringList words { QStringLiteral("Invoice"), QStringLiteral("Résumé"), QStringLiteral("café"),
        QStringLiteral("DEPLOY"), QStringLiteral("Straße"), QStringLiteral("meeting") };
    QList<LibraryItem> items;
    for (int i = 0; i < count; ++i) {
        LibraryItem item(QUuid::createUuid(), i % 7 == 0 ? LibraryMediaKind::movie : LibraryMediaKind::image,
            QStringLiteral("R%1/Shot %1.png").arg(i), friday.addSecs(-qint64(i) * 7 * 3600).toUTC());
        if (i % 3 == 0)
            item.ocrText = words.at(i % words.size()) + QLatin1Char(' ') + words.at((i / 3) % words.size());
        if (i % 5 == 0)
            item.note = words.at((i / 5) % words.size());
        item.app = CaptureApp(i % 2 ? QStringLiteral("Firefox") : QStringLiteral("Files"));
        items.append(item);
    }
    return items;
}

QString fresh(const LibraryItem &item)
{
    return LibrarySearch::fold(LibrarySearch::searchText(item, LibraryCalendar(berlin, english), friday));
}

QList<QUuid> ids(const QList<LibraryItem> &items)
{
    QList<QUuid> result;
    for (const LibraryItem &item : items)
        result.append(item.id);
    return result;
}

// Runs finish(); should it wait for the pool after all, the pool is let go after a while so that
// the test ends, and the answer says the query waited.
bool finishWaited(LibrarySearchPreparation &preparation, QSemaphore &hold)
{
    std::atomic_bool finished = false;
    std::atomic_bool letGo = false;
    std::thread deadline([&] {
        QDeadlineTimer timeout(20000);
        while (!finished.load() && !timeout.hasExpired())
            QThread::msleep(10);
        if (!finished.load()) {
            letGo = true;
            hold.release(100);
        }
    });
    preparation.finish();
    finished = true;
    deadline.join();
    return letGo.load();
}

// Records, their index and a preparation over it, its pool free.
struct Prepared
{
    QList<LibraryItem> items;
    LibrarySearchIndex index { LibraryCalendar(berlin, english) };
    LibrarySearchPreparation preparation { index, LibraryCalendar(berlin, english) };
    QSignalSpy ended { &preparation, &LibrarySearchPreparation::passEnded };

    explicit Prepared(int count) : items(manyRecords(count))
    {
        index.update(items);
        index.setNow(friday);
    }
};

// A pass over 800 records whose pool's one thread is held, so that only this thread can build it.
struct HeldPass
{
    QList<LibraryItem> items = manyRecords(800);
    LibrarySearchIndex index { LibraryCalendar(berlin, english) };
    LibrarySearchPreparation preparation { index, LibraryCalendar(berlin, english) };
    QSignalSpy ended { &preparation, &LibrarySearchPreparation::passEnded };
    QSemaphore hold;

    HeldPass()
    {
        index.update(items);
        index.setNow(friday);
        preparation.pool().setMaxThreadCount(1);
        preparation.pool().start([this] { hold.acquire(); });
        preparation.start();
    }
};

} // namespace

// The search texts built on the preparation's threads: the texts a query would build itself, fresh texts
// for records that change meanwhile, and nothing left running or delivered when the owner goes away.
class LibrarySearchPreparationTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<CaptureLibrary> m_library;

    QString root() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    std::unique_ptr<LibraryModel> model(
        bool prepareSearch, std::function<QDateTime()> now = [] { return friday; })
    {
        LibraryModel::Environment environment;
        environment.calendar = LibraryCalendar(berlin, english);
        environment.now = std::move(now);
        environment.reduceMotion = [] { return true; };
        environment.prepareSearch = prepareSearch;
        return std::make_unique<LibraryModel>(*m_library, environment);
    }

private Q_SLOTS:
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        LibraryHistoryStore store(root());
        QVERIFY(store.prepare());
        QVERIFY(store.save(manyRecords(1500)));
        m_library = std::make_unique<CaptureLibrary>(CaptureLibrary::Environment(), *m_preferences, root());
        QTRY_VERIFY(m_library->recordsKnown());
    }

    void cleanup()
    {
        m_library.reset();
        m_preferences.reset();
        m_isolated.reset();
    }

    void aPassBuildsTheTextsAQueryWouldBuild()
    {
        Prepared prepared(1000);
        auto &[items, index, preparation, ended] = prepared;
        preparation.start();
        QVERIFY(preparation.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
        QVERIFY(!preparation.isRunning());
        QCOMPARE(index.unbuiltCount(), 0);
        for (const LibraryItem &item : items)
            QCOMPARE(index.foldedText(item), fresh(item));
        // Nothing left to build: no second pass.
        preparation.start();
        QVERIFY(!preparation.isRunning());
    }

    // A record renamed and noted while its text waits to be built is built again, by a second pass.
    void aRecordChangedDuringAPassGetsAFreshText()
    {
        QList<LibraryItem> items = manyRecords(600);
        LibrarySearchIndex index(LibraryCalendar(berlin, english));
        index.update(items);
        index.setNow(friday);
        LibrarySearchPreparation preparation(index, LibraryCalendar(berlin, english));
        QSignalSpy ended(&preparation, &LibrarySearchPreparation::passEnded);
        // The pass waits behind a task that holds the only thread until the record has changed.
        QSemaphore hold;
        preparation.pool().setMaxThreadCount(1);
        preparation.pool().start([&hold] { hold.acquire(); });
        preparation.start();
        items[300].note = QStringLiteral("Zeppelin");
        items[300].fileName = QStringLiteral("R9/Airship.png");
        index.update(items);
        hold.release();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 30000);
        QVERIFY(!preparation.isRunning());
        QCOMPARE(index.unbuiltCount(), 0);
        QCOMPARE(index.foldedText(items.at(300)), fresh(items.at(300)));
        QVERIFY(index.matches(items.at(300), { QStringLiteral("zeppelin"), QStringLiteral("airship") }));
    }

    // A query waits for the pass under way instead of building the same texts again.
    void aQueryTakesTheTextsOfThePassUnderWay()
    {
        const QList<LibraryItem> items = manyRecords(800);
        LibrarySearchIndex index(LibraryCalendar(berlin, english));
        index.update(items);
        index.setNow(friday);
        LibrarySearchPreparation preparation(index, LibraryCalendar(berlin, english));
        preparation.start();
        preparation.finish();
        QVERIFY(!preparation.isRunning());
        QCOMPARE(index.unbuiltCount(), 0);
    }

    // A query that comes while the pool's threads get no processor builds the pass's parts itself
    // instead of waiting for them.
    void aQueryBuildsThePartsThePoolHasNotBegun()
    {
        HeldPass pass;
        auto &[items, index, preparation, ended, hold] = pass;
        QVERIFY(!finishWaited(preparation, hold));
        hold.release();
        QVERIFY(!preparation.isRunning());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(index.unbuiltCount(), 0);
        QCOMPARE(index.builtInPlace(), 0);
        for (const LibraryItem &item : items.mid(0, 50))
            QCOMPARE(index.foldedText(item), fresh(item));
        // The pool's thread, let go, finds nothing left and hands nothing over.
        preparation.pool().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(ended.size(), 1);
    }

    // A worker that has taken a part and then gets no processor holds up neither a query nor a
    // hurried pass: this thread builds that part again, and the worker's answer is dropped.
    void aPartUnderWayIsBuiltAgainHere_data()
    {
        QTest::addColumn<bool>("hurried");
        QTest::newRow("at once") << false;
        QTest::newRow("hurried") << true;
    }

    void aPartUnderWayIsBuiltAgainHere()
    {
        QFETCH(bool, hurried);
        Prepared prepared(800);
        auto &[items, index, preparation, ended] = prepared;
        QSemaphore begun;
        QSemaphore hold;
        // Let go before the preparation waits for its pool, whatever the checks found.
        const auto letGoAtTheEnd = qScopeGuard([&hold] { hold.release(100); });
        preparation.pool().setMaxThreadCount(1);
        preparation.setWorkerPartBeginningForTesting([&begun, &hold] {
            begun.release();
            hold.acquire();
        });
        preparation.start();
        QVERIFY(begun.tryAcquire(1, 20000));
        if (hurried) {
            preparation.hurry();
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        } else {
            QVERIFY(!finishWaited(preparation, hold));
            QCOMPARE(ended.size(), 1);
        }
        QVERIFY(!preparation.isRunning());
        QCOMPARE(index.unbuiltCount(), 0);
        QCOMPARE(index.builtInPlace(), 0);
        for (const LibraryItem &item : items.mid(0, 130))
            QCOMPARE(index.foldedText(item), fresh(item));
        // The worker, let go, finds its part's texts taken already and hands nothing over.
        hold.release(100);
        preparation.pool().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(ended.size(), 1);
    }

    // A query that would wait for many texts hurries the pass instead: this thread builds the parts
    // the pool has not begun, one a turn of its event loop, and goes on with its other work between.
    void aHurriedPassIsBuiltHereBetweenOtherWork()
    {
        HeldPass pass;
        auto &[items, index, preparation, ended, hold] = pass;
        QCOMPARE(preparation.unbegun(), items.size());
        preparation.hurry();
        QCOMPARE(index.builtCount(), 0);
        int turns = 0;
        QTimer other;
        other.setInterval(0);
        connect(&other, &QTimer::timeout, [&turns] { ++turns; });
        other.start();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        other.stop();
        hold.release();
        QCOMPARE(index.unbuiltCount(), 0);
        QCOMPARE(index.builtInPlace(), 0);
        QCOMPARE(preparation.unbegun(), 0);
        // Seven parts, and the other work's turns between them.
        QVERIFY2(turns >= 6, qPrintable(QString::number(turns)));
        for (const LibraryItem &item : items.mid(700))
            QCOMPARE(index.foldedText(item), fresh(item));
    }

    // Past midnight the day titles move on: "Today" becomes "Yesterday" in the results, and no text is
    // built again on the GUI thread for it.
    void aNewDayBuildsNoTextOnTheGuiThread()
    {
        QDateTime clock(QDate(2025, 12, 12), QTime(23, 59, 30), berlin);
        const std::unique_ptr<LibraryModel> library = model(true, [&clock] { return clock; });
        QTRY_VERIFY_WITH_TIMEOUT(!library->isPreparingSearch(), 30000);
        library->setQuery(QStringLiteral("today"));
        const QList<QUuid> today = ids(library->displayed());
        QVERIFY(!today.isEmpty());
        library->setQuery(QStringLiteral("yesterday"));
        const QList<QUuid> yesterday = ids(library->displayed());
        QVERIFY(!yesterday.isEmpty());

        clock = QDateTime(QDate(2025, 12, 13), QTime(0, 0, 30), berlin);
        library->setQuery(QStringLiteral("today"));
        QCOMPARE(library->visibleCount(), 0);
        library->setQuery(QStringLiteral("yesterday"));
        QCOMPARE(ids(library->displayed()), today);
        library->setQuery(QStringLiteral("thursday"));
        for (const QUuid &id : yesterday)
            QVERIFY(ids(library->displayed()).contains(id));
        QCOMPARE(library->searchIndex().unbuiltCount(), 0);
        QCOMPARE(library->searchIndex().builtInPlace(), 0);
    }

    // Over a whole library, the model that builds its texts ahead shows what one that builds them at
    // the query shows, whether the key comes at once (the pass still running) or after the pass.
    void aheadOrAtOnceTheResultsAreTheSame_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("afterThePass");
        for (const bool after : { false, true }) {
            const char *when = after ? "after the pass" : "at once";
            QTest::addRow("today, %s", when) << "today" << after;
            QTest::addRow("weekday, %s", when) << "Wednesday" << after;
            QTest::addRow("month and year, %s", when) << "november 2024" << after;
            QTest::addRow("accent and case, %s", when) << "RESUME" << after;
            QTest::addRow("note and text, %s", when) << "cafe invoice" << after;
            QTest::addRow("kind and application, %s", when) << "recording firefox" << after;
            QTest::addRow("file name, %s", when) << "shot 1234.png" << after;
        }
    }

    void aheadOrAtOnceTheResultsAreTheSame()
    {
        QFETCH(QString, query);
        QFETCH(bool, afterThePass);
        const std::unique_ptr<LibraryModel> atOnce = model(false);
        atOnce->setQuery(query);
        QVERIFY(atOnce->visibleCount() > 0);
        QCOMPARE(atOnce->searchIndex().unbuiltCount(), 0);

        const std::unique_ptr<LibraryModel> ahead = model(true);
        QCOMPARE(ahead->items().size(), 1500);
        if (afterThePass)
            QTRY_VERIFY_WITH_TIMEOUT(!ahead->isPreparingSearch(), 30000);
        ahead->setQuery(query);
        // While the pass has many texts to build, the results follow when it ends.
        QTRY_COMPARE_WITH_TIMEOUT(ids(ahead->displayed()), ids(atOnce->displayed()), 30000);
        QCOMPARE(ahead->sections().size(), atOnce->sections().size());
    }

    // The window (and its model) closing while a pass runs: the tasks stop and deliver nowhere.
    void theModelGoingAwayMidPassIsHarmless()
    {
        std::unique_ptr<LibraryModel> going = model(true);
        QVERIFY(going->isPreparingSearch());
        going.reset();
        const std::unique_ptr<LibraryModel> next = model(true);
        QTRY_VERIFY_WITH_TIMEOUT(!next->isPreparingSearch(), 30000);
        QCOMPARE(next->searchIndex().unbuiltCount(), 0);
    }

    void thePreparationGoingAwayWhileItsPassWaitsIsHarmless()
    {
        const QList<LibraryItem> items = manyRecords(600);
        LibrarySearchIndex index(LibraryCalendar(berlin, english));
        index.update(items);
        index.setNow(friday);
        {
            LibrarySearchPreparation preparation(index, LibraryCalendar(berlin, english));
            QSemaphore hold;
            preparation.pool().setMaxThreadCount(1);
            preparation.pool().start([&hold] { hold.acquire(); });
            preparation.start();
            hold.release();
        }
        QCoreApplication::processEvents();
        QCOMPARE(index.builtCount(), 0);
    }
};

QTEST_GUILESS_MAIN(LibrarySearchPreparationTest)
#include "tst_librarysearchpreparation.moc"
