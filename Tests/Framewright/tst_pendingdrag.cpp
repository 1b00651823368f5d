/*
 * Runs PendingDrag against a payload source whose answer the test gives by hand, so the payload
 * can come before or after the button goes up, begin() and release(). Later keeps the callback
 * that PendingDrag passes to the source, and calling it delivers the payload. The drag's two
 * outcomes are written to a list of strings, which shows which callback ran and how often. One
 * window, shown once for the whole run, takes the button events.
 */
#include "Framewright/Design/PendingDrag.h"

#include <QTest>
#include <QWidget>

#include <functional>

// The press → payload → drag-or-abandon cycle the card, the library grid and the editor share. The
// left button is really pressed on a window, so that the held-button check sees what a user's
// pointer does.
class PendingDragTest : public QObject
{
    Q_OBJECT

private:
    struct Later
    {
        std::function<void(QString)> answer;
        int asked = 0;
        // The returned function holds a pointer to this object, so the Later must outlive its use.
        // A further request through the same object replaces the stored answer.
        PendingDrag<QString>::Prepare prepare()
        {
            return [this](std::function<void(QString)> done) {
                ++asked;
                answer = std::move(done);
            };
        }
    };

    QWidget m_window;

    void press() { QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }
    void letGo() { QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }

private Q_SLOTS:
    void initTestCase()
    {
        m_window.resize(100, 100);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void cleanup()
    {
        // Some tests end with the button still down. Left so, it would count as held in the next
        // test, so it is let go here, but only if it is down.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            letGo();
    }

    void startsOrAbandons_data()
    {
        QTest::addColumn<bool>("answerFirst"); // the payload is there before the pointer has moved far
        QTest::addColumn<bool>("upBeforeAnswer"); // the button is up when the payload comes
        QTest::addColumn<bool>("releaseSeen"); // the release reached the widget before the payload
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("ready at once, held") << true << false << false << QStringList { "start file" };
        QTest::newRow("ready at once, button already up") << true << true << false << QStringList { "abandon" };
        QTest::newRow("late, still held") << false << false << false << QStringList { "start file" };
        QTest::newRow("late, button up, release not yet handled")
            << false << true << false << QStringList { "abandon" };
        QTest::newRow("late, released first") << false << true << true << QStringList { "abandon" };
    }

    void startsOrAbandons()
    {
        QFETCH(bool, answerFirst);
        QFETCH(bool, upBeforeAnswer);
        QFETCH(bool, releaseSeen);
        QFETCH(QStringList, expected);

        PendingDrag<QString> drag;
        Later later;
        QStringList events;
        press();
        drag.prepare(later.prepare());
        if (answerFirst)
            later.answer(QStringLiteral("file"));
        if (upBeforeAnswer)
            letGo();
        drag.begin([&](const QString &payload) { events << QStringLiteral("start ") + payload; },
            [&] { events << QStringLiteral("abandon"); });
        if (releaseSeen)
            drag.release();
        if (!answerFirst)
            later.answer(QStringLiteral("file"));
        // Whatever happens later changes nothing: the payload was used up.
        drag.release();
        later.answer(QStringLiteral("again"));
        // The whole list is compared, so a repeated outcome fails too: in the "late, released
        // first" row release() runs twice and the answer comes twice, yet one "abandon" is
        // expected.
        QCOMPARE(events, expected);
        QVERIFY(!drag.waiting());
        QVERIFY(!drag.prepared());
    }

    void aNewPressForgetsTheEarlierPayload()
    {
        PendingDrag<QString> drag;
        // Two sources, because a single one would overwrite its first callback and the stale
        // answer could no longer be given.
        Later first, second;
        QStringList events;
        press();
        drag.prepare(first.prepare());
        drag.prepare(second.prepare());
        drag.begin([&](const QString &payload) { events << payload; }, [&] { events << QStringLiteral("abandon"); });
        first.answer(QStringLiteral("stale"));
        QVERIFY(events.isEmpty());
        second.answer(QStringLiteral("fresh"));
        QCOMPARE(events, QStringList { QStringLiteral("fresh") });
    }

    void prepareOnceKeepsWhatThePressAskedFor()
    {
        PendingDrag<QString> drag;
        Later later;
        drag.prepare(later.prepare());
        // No answer has come yet: a request still under way is enough to keep prepareOnce() from
        // asking again, until reset() clears it.
        drag.prepareOnce(later.prepare());
        QCOMPARE(later.asked, 1);
        drag.reset();
        drag.prepareOnce(later.prepare());
        QCOMPARE(later.asked, 2);
    }

    void aResetDropsAWaitingDragSilently()
    {
        PendingDrag<QString> drag;
        Later later;
        QStringList events;
        press();
        drag.prepare(later.prepare());
        drag.begin([&](const QString &payload) { events << payload; }, [&] { events << QStringLiteral("abandon"); });
        // Makes sure there is a waiting drag to drop; without one, the silence checked below would
        // prove nothing.
        QVERIFY(drag.waiting());
        drag.reset();
        later.answer(QStringLiteral("file"));
        drag.release();
        QVERIFY(events.isEmpty());
    }
};

QTEST_MAIN(PendingDragTest)
#include "tst_pendingdrag.moc"
