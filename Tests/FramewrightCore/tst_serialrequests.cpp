/*
 * Plays scripted sequences of asks, finishes and invalidations against a fresh SerialRequests and
 * checks the answer of each step. A data row pairs two lists of equal length, the steps and the
 * answers they must give, and the test turns each step into one call. The ticket that ask()
 * returns goes back in through finish(), whose outcome decides what becomes of the result. After
 * the last step no follow-up may be left open.
 */
#include "FramewrightCore/Concurrency/SerialRequests.h"

#include <QTest>

// Runs of background work asked for faster than they end: one at a time, one catch-up, and answers of
// runs started before an invalidation dropped unless more was asked since.
class SerialRequestsTest : public QObject
{
    Q_OBJECT

private:
    // Turns an outcome into the word the data rows use. The empty string after the switch is
    // reached only by a value outside the three cases; it equals none of the outcome words, so a
    // finish step would then fail.
    static QString outcomeName(SerialRequests::Outcome outcome)
    {
        switch (outcome) {
        case SerialRequests::Outcome::apply:
            return QStringLiteral("apply");
        case SerialRequests::Outcome::again:
            return QStringLiteral("again");
        case SerialRequests::Outcome::drop:
            return QStringLiteral("drop");
        }
        return {};
    }

private Q_SLOTS:
    void sequences_data()
    {
        // Steps: "ask" answers "start N" (the ticket) or "wait"; "finish N" answers the outcome;
        // "invalidate" answers nothing.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("one run") << QStringList { "ask", "finish 0" } << QStringList { "start 0", "apply" };
        // The second and third ask both wait and merge into one follow-up. Finishing answers
        // "again", and the caller has to ask once more to start that run. Its ticket is still 0,
        // because nothing was invalidated in between.
        QTest::newRow("asks during a run make exactly one more") << QStringList { "ask", "ask", "ask", "finish 0",
            "ask", "finish 0" } << QStringList { "start 0", "wait", "wait", "again", "start 0", "apply" };
        QTest::newRow("the catch-up may be asked for again while it runs")
            << QStringList { "ask", "ask", "finish 0", "ask", "ask", "finish 0", "ask", "finish 0" }
            << QStringList { "start 0", "wait", "again", "start 0", "wait", "again", "start 0", "apply" };
        // Run 0 carries a ticket from before the invalidation, so its result is dropped. The next
        // run starts with ticket 1.
        QTest::newRow("invalidated while running, nothing asked since") << QStringList { "ask", "invalidate",
            "finish 0", "ask", "finish 1" } << QStringList { "start 0", "", "drop", "start 1", "apply" };
        QTest::newRow("invalidated, then asked while running") << QStringList { "ask", "invalidate", "ask", "finish 0",
            "ask", "finish 1" } << QStringList { "start 0", "", "wait", "again", "start 1", "apply" };
        // The ask came before the invalidation here, yet the outcome is "again" as in the row
        // above: a pending ask survives an invalidation.
        QTest::newRow("asked, then invalidated while running") << QStringList { "ask", "ask", "invalidate", "finish 0",
            "ask", "finish 1" } << QStringList { "start 0", "wait", "", "again", "start 1", "apply" };
        QTest::newRow("invalidated while idle") << QStringList { "ask", "finish 0", "invalidate", "ask", "finish 1" }
                                                << QStringList { "start 0", "apply", "", "start 1", "apply" };
        // Each invalidation moves the ticket on by one, even without a run between them, so the
        // next start gives 2.
        QTest::newRow("invalidated twice during one run") << QStringList { "ask", "invalidate", "invalidate",
            "finish 0", "ask", "finish 2" } << QStringList { "start 0", "", "", "drop", "start 2", "apply" };
    }

    void sequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, answers);
        // The loop indexes both lists with the same i, so a row with uneven lists has to stop
        // here.
        QCOMPARE(steps.size(), answers.size());
        SerialRequests requests;
        for (int i = 0; i < steps.size(); ++i) {
            const QStringList words = steps[i].split(u' ');
            QString answer;
            if (words[0] == u"ask") {
                const std::optional<quint64> ticket = requests.ask();
                answer = ticket ? QStringLiteral("start %1").arg(*ticket) : QStringLiteral("wait");
                // Holds for both answers: a started run is running, and "wait" is given only while
                // another one is.
                QVERIFY(requests.running());
            } else if (words[0] == u"finish") {
                answer = outcomeName(requests.finish(words[1].toULongLong()));
                // Nothing runs after a finish, even when the outcome is "again"; the catch-up
                // starts with the next ask.
                QVERIFY(!requests.running());
            } else {
                requests.invalidate();
            }
            QVERIFY2(answer == answers[i], qPrintable(QStringLiteral("step %1 (%2): %3").arg(i).arg(steps[i], answer)));
        }
        QVERIFY(!requests.followUpAsked());
    }
};

QTEST_GUILESS_MAIN(SerialRequestsTest)
#include "tst_serialrequests.moc"
