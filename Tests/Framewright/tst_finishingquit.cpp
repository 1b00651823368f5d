#include "Framewright/App/FinishingQuit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The filter as the application calls it, so that a quit let through does not end the test.
class ExposedQuit : public FinishingQuit
{
public:
    using FinishingQuit::eventFilter;
    using FinishingQuit::FinishingQuit;
    bool holds() { return asks(QEvent::Quit); }
    bool asks(QEvent::Type type)
    {
        QEvent event(type);
        return eventFilter(QCoreApplication::instance(), &event);
    }
};

struct Work
{
    bool running = false;
    int finishes = 0;
    std::function<void()> done;

    FinishingQuit::Work parts()
    {
        return { [this] { return running; },
            [this](std::function<void()> finished) {
                ++finishes;
                done = std::move(finished);
            } };
    }
};

} // namespace

// A quit, whoever asks for it, waits for the work a quit now would lose, within a bound.
class FinishingQuitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aQuitWithNothingRunningGoesThrough()
    {
        Work work;
        int quits = 0;
        ExposedQuit quit(work.parts(), 10s, [&quits] { ++quits; });
        QVERIFY(!quit.holds());
        QVERIFY(!quit.asks(QEvent::Close));
        QCOMPARE(work.finishes, 0);
        QCOMPARE(quits, 0);
    }

    void aQuitWaitsForTheWorkAndThenQuits()
    {
        Work work;
        work.running = true;
        int quits = 0;
        ExposedQuit quit(work.parts(), 10s, [&quits] { ++quits; });
        QVERIFY(quit.holds());
        QVERIFY(quit.isFinishing());
        QCOMPARE(work.finishes, 1);
        // More requests while the work ends (a second signal, the session manager) change nothing.
        QVERIFY(quit.holds());
        QCOMPARE(work.finishes, 1);
        QTest::qWait(20);
        QCOMPARE(quits, 0);
        work.running = false;
        work.done();
        QTRY_COMPARE(quits, 1);
        QVERIFY(!quit.isFinishing());
        // The quit it asks for again goes through, whatever runs by then.
        work.running = true;
        QVERIFY(!quit.holds());
        QCOMPARE(work.finishes, 1);
    }

    void workEndingAtOnceStillQuitsOnce()
    {
        Work work;
        work.running = true;
        int quits = 0;
        FinishingQuit::Work parts { [&work] { return work.running; }, [](std::function<void()> done) { done(); } };
        ExposedQuit quit(parts, 10s, [&quits] { ++quits; });
        QVERIFY(quit.holds());
        QTRY_COMPARE(quits, 1);
        QTest::qWait(20);
        QCOMPARE(quits, 1);
    }

    void theBoundEndsTheWait()
    {
        Work work;
        work.running = true;
        int quits = 0;
        ExposedQuit quit(work.parts(), 50ms, [&quits] { ++quits; });
        QVERIFY(quit.holds());
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 2000);
        // Work that ends after all asks no second quit.
        work.done();
        QTest::qWait(20);
        QCOMPARE(quits, 1);
    }
};

QTEST_GUILESS_MAIN(FinishingQuitTest)
#include "tst_finishingquit.moc"
