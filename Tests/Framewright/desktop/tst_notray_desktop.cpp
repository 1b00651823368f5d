#include "Support/DesktopServiceStandIns.h"
#include "Support/ProgramDriver.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace ProgramDriver;

// A desktop that shows no tray icons (stock GNOME; the harness runs without its tray for this test):
// started by the login item, the program stays out of sight but tells the user once how to reach it,
// and a second start opens its library window.
class NoTrayTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    NotificationsStandIn m_daemon;
    QProcess m_monitor;
    QByteArray m_monitored;
    bool m_served = false;

    // How many times the hint reached the notification daemon.
    int hints()
    {
        if (m_served)
            return int(std::count_if(
                m_daemon.received.cbegin(), m_daemon.received.cend(), [](const NotificationsStandIn::Received &got) {
                    return got.summary == QLatin1String("Lumatrope is running");
                }));
        m_monitored += m_monitor.readAll();
        return int(m_monitored.count("Lumatrope is running"));
    }

    QString libraryWindow() const
    {
        for (const QString &window : visibleWindows(m_program.processId())) {
            const std::optional<QRect> frame = windowGeometry(window);
            const QStringList states = windowStates(window);
            if (frame && frame->width() > 300 && frame->height() > 200
                && !states.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))
                && !states.contains(QStringLiteral("_NET_WM_STATE_BELOW")))
                return window;
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(markSetupShown());
        m_served = m_daemon.serve(QDBusConnection::sessionBus());
        if (!m_served) {
            // The session's own daemon: what the program sends it is read off the bus.
            m_monitor.setProcessChannelMode(QProcess::MergedChannels);
            m_monitor.start(QStringLiteral("dbus-monitor"),
                { QStringLiteral("--session"),
                    QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'") });
            QVERIFY(m_monitor.waitForStarted());
        }
    }

    void cleanupTestCase()
    {
        endProgram(m_program);
        if (m_monitor.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_monitor.processId()), SIGTERM);
            m_monitor.waitForFinished(5000);
        }
    }

    void quietAtLoginAndReachedByASecondStart()
    {
        QVERIFY(startProgram(m_program, { QStringLiteral("--at-login") }));
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 30000);
        // Told once how to reach it, after a pause that lets a late panel come up.
        QTRY_COMPARE_WITH_TIMEOUT(hints(), 1, 20000);
        // The login opened no window.
        QVERIFY(libraryWindow().isEmpty());

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(executable(), {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!libraryWindow().isEmpty(), 20000);

        // Once per user: a later start says nothing more, and opens its library window as usual.
        QVERIFY(stopProgram(m_program));
        QVERIFY(startProgram(m_program));
        QTRY_VERIFY_WITH_TIMEOUT(!libraryWindow().isEmpty(), 30000);
        QVERIFY(!QTest::qWaitFor([this] { return hints() > 1; }, 8000));
    }
};

QTEST_GUILESS_MAIN(NoTrayTest)
#include "tst_notray_desktop.moc"
