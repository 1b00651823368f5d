#include "Platform/Desktop/ColorScheme.h"
#include "Platform/Desktop/DesktopNotifications.h"
#include "Platform/Desktop/ScreenLockState.h"
#include "Support/DesktopServiceStandIns.h"
#include "Support/PrivateBus.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

// The desktop's D-Bus services as the program meets them: answering at once, late, never, not there,
// or installed but unable to start. Whatever they do, the GUI thread never waits for them, and what
// the program learns is the service's answer or a sound fallback.
namespace {

// The longest gap between the ticks of a fast timer while it runs: how long the thread was kept
// from its event loop.
class GapWatch
{
public:
    // The clock starts before the timer, so the time up to the first tick counts as a gap too.
    GapWatch()
    {
        m_clock.start();
        // restart() returns the time since the previous tick and begins the next gap in one step.
        // The connection ends with m_timer, a member, so the captured this is not used after the
        // object is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_timer.start(5);
    }
    // Counts the gap still open as well. If the thread has just been blocked for 600 ms and no
    // tick has run since, m_longest may still be about 5, and only the running clock shows the
    // 600.
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

enum class Service { served, absent, stalled };

// Room for sanitizers and a loaded machine; a blocking call would wait for the whole deadline.
constexpr qint64 allowedGapMs = 400;

} // namespace

// Test columns carry their values through Qt's meta-type system, so the enums used as column types
// are declared to it.
Q_DECLARE_METATYPE(Service)
Q_DECLARE_METATYPE(ColorScheme::Preference)

class DesktopServicesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateBus> m_bus;
    // Numbers the connection names within one test and tells cleanup() how many there are to
    // close.
    int m_connections = 0;

    // Qt keeps connections by name, so each call needs a new one to become a separate peer on the
    // bus. The third call in a test opens fw-desktop-services-3.
    QDBusConnection connection()
    {
        return m_bus->connect(QStringLiteral("fw-desktop-services-%1").arg(++m_connections));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no service or name
    // owner is carried over from one row to the next.
    void init()
    {
        // A theme named in the developer's environment could change the fallback that the tests
        // expect to be none.
        qunsetenv("GTK_THEME");
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(m_bus->start());
    }

    // Also runs after a failed test. The connections are closed while the bus still exists, and
    // the counter goes back to zero only after the loop that needs it, so the next test can use
    // the same names again.
    void cleanup()
    {
        for (int i = 1; i <= m_connections; ++i)
            QDBusConnection::disconnectFromBus(QStringLiteral("fw-desktop-services-%1").arg(i));
        m_connections = 0;
        m_bus.reset();
    }

    void colorSchemeNeverWaits_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<StandInAnswer>("answer");
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<bool>("knowsReadOne");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<ColorScheme::Preference>("expected");

        using P = ColorScheme::Preference;
        QTest::newRow("answers at once") << Service::served << StandInAnswer::atOnce << 0 << true << 1u << P::dark;
        QTest::newRow("portal 1.16 has Read only")
            << Service::served << StandInAnswer::atOnce << 0 << false << 2u << P::light;
        QTest::newRow("answers late") << Service::served << StandInAnswer::late << 1200 << true << 1u << P::dark;
        // Comes 1500 ms after the deadline, so the scheme has to settle without the answer first
        // and take it up afterwards.
        QTest::newRow("answers after the deadline")
            << Service::served << StandInAnswer::late << int(ColorScheme::deadline.count()) + 1500 << true << 1u
            << P::dark;
        QTest::newRow("never answers") << Service::served << StandInAnswer::never << 0 << true << 1u << P::none;
        QTest::newRow("not installed") << Service::absent << StandInAnswer::atOnce << 0 << true << 1u << P::none;
        QTest::newRow("installed but cannot start")
            << Service::stalled << StandInAnswer::atOnce << 0 << true << 1u << P::none;
    }

    void colorSchemeNeverWaits()
    {
        QFETCH(Service, service);
        QFETCH(StandInAnswer, answer);
        QFETCH(int, lateMs);
        QFETCH(bool, knowsReadOne);
        QFETCH(quint32, value);
        QFETCH(ColorScheme::Preference, expected);

        PortalSettingsStandIn portal;
        portal.answer = answer;
        portal.lateMs = lateMs;
        portal.knowsReadOne = knowsReadOne;
        portal.colorScheme = value;
        if (service == Service::served)
            QVERIFY(portal.serve(connection()));
        if (service == Service::stalled)
            QVERIFY(m_bus->installStalledService(QStringLiteral("org.freedesktop.portal.Desktop")));

        // Started once the service is in place, so the time spent on setting it up is not counted.
        GapWatch gaps;
        QElapsedTimer made;
        made.start();
        ColorScheme scheme(connection());
        // The constructor may send its question but not wait for the reply. With a portal that
        // never answers, a blocking call would show up here.
        QVERIFY2(made.elapsed() < allowedGapMs, qPrintable(QString::number(made.elapsed())));
        // Until an answer comes, the fallback: this session names no theme.
        QCOMPARE(scheme.preference(), ColorScheme::Preference::none);
        // The spy is attached after construction, so settled has to be emitted from the event loop
        // that wait() runs.
        QSignalSpy settled(&scheme, &ColorScheme::settled);
        // Settling is due in each row, even without an answer, so the limit is the deadline plus
        // some slack.
        QVERIFY(settled.wait(int(ColorScheme::deadline.count()) + 3000));
        if (answer == StandInAnswer::late && lateMs > ColorScheme::deadline.count())
            QCOMPARE(scheme.preference(), ColorScheme::Preference::none); // gone on without it…
        // …and a late answer still applies.
        QTRY_COMPARE_WITH_TIMEOUT(scheme.preference(), expected, lateMs + 3000);
        // In this table none is expected only where no answer comes, so the expected value also
        // tells whether the portal has answered.
        QCOMPARE(scheme.portalAnswered(), expected != ColorScheme::Preference::none);
        QVERIFY2(gaps.longestMs() < allowedGapMs, qPrintable(QString::number(gaps.longestMs())));
    }

    void colorSchemeFollowsTheDesktopsChanges()
    {
        PortalSettingsStandIn portal;
        QVERIFY(portal.serve(connection()));
        ColorScheme scheme(connection());
        QTRY_COMPARE_WITH_TIMEOUT(scheme.preference(), ColorScheme::Preference::dark, 5000);
        QSignalSpy changed(&scheme, &ColorScheme::changed);
        portal.announce(2);
        QVERIFY(changed.wait(5000));
        QCOMPARE(scheme.preference(), ColorScheme::Preference::light);
        // "No preference" falls back to what the session's theme says.
        portal.announce(0);
        // wait() returns only for a new emission, so the change to light seen above cannot satisfy
        // it.
        QVERIFY(changed.wait(5000));
        QCOMPARE(scheme.preference(), ColorScheme::Preference::none);
    }

    void notificationsReachTheDaemon()
    {
        NotificationsStandIn daemon;
        QVERIFY(daemon.serve(connection()));
        DesktopNotifications notifications(connection());
        // Presence is learned asynchronously; until it is known, daemonPresent() says nothing
        // certain.
        QTRY_VERIFY_WITH_TIMEOUT(notifications.presenceKnown(), 5000);
        QVERIFY(notifications.daemonPresent());

        DesktopNotifications::Notification notification;
        notification.summary = QStringLiteral("Captures recovered");
        notification.body = QStringLiteral("A capture is kept in “Recovered”.");
        notification.iconName = QStringLiteral("lumatrope");
        notification.actions = { { QStringLiteral("default"), QStringLiteral("Show in Folder") } };
        // Empty until the callback has run, which keeps "no result yet" apart from "not
        // delivered".
        std::optional<bool> delivered;
        QString chosen;
        notifications.notify(
            notification, [&](bool ok) { delivered = ok; }, [&](const QString &key) { chosen = key; });
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 5000);
        QVERIFY(*delivered);
        QCOMPARE(daemon.received.size(), 1);
        const NotificationsStandIn::Received &got = daemon.received.first();
        // The caller sets neither the application name nor the desktop-entry hint checked below;
        // DesktopNotifications has to add both.
        QCOMPARE(got.appName, QStringLiteral("Lumatrope"));
        QCOMPARE(got.summary, notification.summary);
        QCOMPARE(got.body, notification.body);
        QCOMPARE(got.iconName, QStringLiteral("lumatrope"));
        // Each action's key and label become two neighbouring strings in one flat list.
        QCOMPARE(got.actions, (QStringList { QStringLiteral("default"), QStringLiteral("Show in Folder") }));
        QCOMPARE(got.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("lumatrope"));

        daemon.choose(got.id, QStringLiteral("default"));
        QTRY_COMPARE_WITH_TIMEOUT(chosen, QStringLiteral("default"), 5000);
        // Another notification's button is not this one's.
        chosen.clear();
        daemon.choose(got.id + 100, QStringLiteral("default"));
        // An event that must not happen cannot be waited for, so the loop runs for 100 ms to give
        // a wrong callback its chance.
        QTest::qWait(100);
        QVERIFY(chosen.isEmpty());
    }

    void notificationsWithoutADaemon_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<int>("withinMs");
        // Without a running daemon the failure must be reported within a second; only a daemon
        // that hangs may use up the deadline.
        QTest::newRow("no daemon") << Service::absent << 1000;
        QTest::newRow("installed daemon that cannot start") << Service::stalled << 1000;
        QTest::newRow("daemon that hangs") << Service::served << int(DesktopNotifications::deadline.count()) + 2000;
    }

    void notificationsWithoutADaemon()
    {
        QFETCH(Service, service);
        QFETCH(int, withinMs);
        NotificationsStandIn daemon;
        // Matters only in the row that serves the daemon: it is present on the bus but leaves the
        // notification without a reply.
        daemon.answer = StandInAnswer::never;
        if (service == Service::served)
            QVERIFY(daemon.serve(connection()));
        if (service == Service::stalled)
            QVERIFY(m_bus->installStalledService(QStringLiteral("org.freedesktop.Notifications")));

        GapWatch gaps;
        DesktopNotifications notifications(connection());
        QTRY_VERIFY_WITH_TIMEOUT(notifications.presenceKnown(), 5000);
        // An installed daemon that is not running is not started by the question.
        QCOMPARE(notifications.daemonPresent(), service == Service::served);
        std::optional<bool> delivered;
        QElapsedTimer clock;
        clock.start();
        notifications.notify(
            { QStringLiteral("t"), QStringLiteral("m"), {}, {}, false }, [&](bool ok) { delivered = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), withinMs);
        // The callback must run even when nothing was delivered, and then with false.
        QVERIFY(!*delivered);
        QVERIFY(clock.elapsed() < withinMs);
        QVERIFY2(gaps.longestMs() < allowedGapMs, qPrintable(QString::number(gaps.longestMs())));
    }

    void aDaemonThatComesLaterIsUsed()
    {
        DesktopNotifications notifications(connection());
        QTRY_VERIFY_WITH_TIMEOUT(notifications.presenceKnown(), 5000);
        // Absence is established before the daemon is served, so the later switch can only come
        // from noticing its arrival.
        QVERIFY(!notifications.daemonPresent());
        QSignalSpy changed(&notifications, &DesktopNotifications::presenceChanged);
        NotificationsStandIn daemon;
        QVERIFY(daemon.serve(connection()));
        QTRY_VERIFY_WITH_TIMEOUT(notifications.daemonPresent(), 5000);
        // Leaving the bus has to be noticed as well, not just arriving.
        daemon.withdraw();
        QTRY_VERIFY_WITH_TIMEOUT(!notifications.daemonPresent(), 5000);
    }

    void screenLockIsAskedWithoutWaiting()
    {
        // No logind on this bus, and a screen saver that is installed but cannot start.
        QVERIFY(m_bus->installStalledService(QStringLiteral("org.freedesktop.ScreenSaver")));
        GapWatch gaps;
        // Both arguments are connections to the same private bus, so neither question can reach
        // the real desktop.
        ScreenLockState lock(connection(), connection());
        QSignalSpy answered(&lock, &ScreenLockState::answered);
        QVERIFY(!lock.locked()); // what is known at once
        // Leaves room for two full deadlines, one after the other, plus three seconds.
        QVERIFY(answered.wait(int(ScreenLockState::deadline.count()) * 2 + 3000));
        QCOMPARE(answered.first().first().toBool(), false);
        QVERIFY2(gaps.longestMs() < allowedGapMs, qPrintable(QString::number(gaps.longestMs())));
    }
};

// Timers and D-Bus delivery need an application object with an event loop, but no display.
QTEST_GUILESS_MAIN(DesktopServicesTest)
#include "tst_desktopservices.moc"
