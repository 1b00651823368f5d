/*
 * Checks how the presence object moves the application between accessory and regular as windows
 * are tracked, closed, hidden or destroyed. Tracking a first window switches to regular within the
 * call, while losing the last one only schedules the switch back, so tests read the count straight
 * after a close and the policy after processEvents. A spy on policyChanged counts actual switches.
 * Each test declares its presence object before its windows, so windows on the stack are destroyed
 * while it still exists.
 */
#include "Framewright/Shell/AppPresence.h"

#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// A window that refuses to close while asked to.
class StubbornWindow : public QWidget
{
public:
    bool refuse = true;

protected:
    // An ignored close event makes QWidget::close() return false and leaves the window open;
    // clearing the flag lets the same window close later.
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

} // namespace

class AppPresenceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFirstWindowMakesTheApplicationRegular()
    {
        // The starting policy is accessory, and the window is never shown here: tracking alone
        // makes the switch, with no turn of the event loop.
        AppPresence presence;
        QSignalSpy changed(&presence, &AppPresence::policyChanged);
        QCOMPARE(presence.policy(), ActivationPolicy::accessory);
        QWidget window;
        presence.track(&window);
        QCOMPARE(presence.policy(), ActivationPolicy::regular);
        QCOMPARE(changed.size(), 1);

        // A second window, or the same one again, switches nothing.
        QWidget second;
        presence.track(&second);
        presence.track(&window);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(presence.trackedCount(), 2);
    }

    void closingTheLastWindowSwitchesBackOneTurnLater()
    {
        AppPresence presence;
        QWidget window;
        window.show();
        presence.track(&window);
        // Created after track(), so the switch to regular is not counted and the expected 1 is the
        // switch back alone.
        QSignalSpy changed(&presence, &AppPresence::policyChanged);
        window.close();
        QCOMPARE(presence.trackedCount(), 0);
        QCOMPARE(presence.policy(), ActivationPolicy::regular); // not yet
        QCoreApplication::processEvents();
        QCOMPARE(presence.policy(), ActivationPolicy::accessory);
        QCOMPARE(changed.size(), 1);
    }

    void aWindowOpenedInTheSameTurnKeepsTheApplicationRegular()
    {
        AppPresence presence;
        QWidget first;
        first.show();
        presence.track(&first);
        QSignalSpy changed(&presence, &AppPresence::policyChanged);
        first.close();
        // Tracked after the close but before events run, so the pending switch finds a window
        // again and must do nothing.
        QWidget next;
        presence.track(&next);
        // Two rounds, so that something posted while the first one runs would also show up before
        // the checks.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(presence.policy(), ActivationPolicy::regular);
        QCOMPARE(changed.size(), 0);
    }

    void onlyTheSecondOfTwoClosesSchedulesTheSwitch()
    {
        AppPresence presence;
        QWidget a;
        QWidget b;
        a.show();
        b.show();
        presence.track(&a);
        presence.track(&b);
        QSignalSpy changed(&presence, &AppPresence::policyChanged);
        // One window is still tracked after this close, so a turn of the event loop must bring no
        // signal.
        a.close();
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);
        b.close();
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(presence.policy(), ActivationPolicy::accessory);
    }

    void hidingIsNotClosing()
    {
        AppPresence presence;
        QWidget window;
        window.show();
        presence.track(&window);
        window.hide();
        QCoreApplication::processEvents();
        QCOMPARE(presence.trackedCount(), 1);
        QCOMPARE(presence.policy(), ActivationPolicy::regular);
    }

    void aRefusedCloseKeepsTheWindowTracked()
    {
        AppPresence presence;
        StubbornWindow window;
        window.show();
        presence.track(&window);
        QVERIFY(!window.close());
        QCoreApplication::processEvents();
        QCOMPARE(presence.trackedCount(), 1);
        // A later plain hide is still no close.
        window.hide();
        QCoreApplication::processEvents();
        QCOMPARE(presence.trackedCount(), 1);
        window.show();
        window.refuse = false;
        QVERIFY(window.close());
        QCOMPARE(presence.trackedCount(), 0);
    }

    void aDestroyedWindowCountsAsClosed()
    {
        AppPresence presence;
        auto *window = new QWidget;
        presence.track(window);
        // The count drops during the delete itself, without a close event; the policy still
        // follows a turn later.
        delete window;
        QCOMPARE(presence.trackedCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(presence.policy(), ActivationPolicy::accessory);
    }

    void aClosedWindowCanBeTrackedAgain()
    {
        AppPresence presence;
        QWidget window;
        window.show();
        presence.track(&window);
        window.close();
        QCoreApplication::processEvents();
        window.show();
        // Events ran after the close, so the policy had already gone back and this second track()
        // has to switch it again.
        presence.track(&window);
        QCOMPARE(presence.policy(), ActivationPolicy::regular);
        QCOMPARE(presence.trackedCount(), 1);
    }
};

QTEST_MAIN(AppPresenceTest)
#include "tst_apppresence.moc"
