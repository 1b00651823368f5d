#include "Support/DesktopServiceStandIns.h"
#include "Support/ProgramDriver.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <csignal>

using namespace ProgramDriver;

// The program in a desktop session (FW_SESSION_VARIANTS=1: with the portal and a notification
// daemon, with a portal that hangs, and bare): the desktop's colour scheme and its notification daemon
// are used where they answer, never waited for, and a notice reaches the user whatever the daemon does.
// The test serves its own stand-ins where the session leaves their names free; where the session's
// own service holds a name, what the test cannot steer is said and skipped.
class DesktopSessionTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    QString m_probe;

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    static bool nameOwned(const QString &name)
    {
        return bus().interface() && bus().interface()->isServiceRegistered(name).value();
    }

    void start()
    {
        QVERIFY(markSetupShown());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("GTK_THEME"));
        environment.insert(QStringLiteral("FRAMEWRIGHT_STALL_PROBE"), m_probe);
        QFile::remove(m_probe);
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(executable(), {});
        QVERIFY(m_program.waitForStarted());
    }

    // The launch's library window: the program's large window that neither floats nor lies below.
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

    // The mean lightness (0–255) of a window's middle as the screen shows it; -1 when it cannot be read.
    static int lightness(const QString &window)
    {
        const std::optional<QRect> frame = windowGeometry(window);
        if (!frame)
            return -1;
        const QRect middle
            = frame->adjusted(frame->width() / 4, frame->height() / 4, -frame->width() / 4, -frame->height() / 4);
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, middle.x(), middle.y(), middle.width(), middle.height())
                                 .toImage();
        if (image.isNull())
            return -1;
        qint64 sum = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2)
                sum += QColor(image.pixel(x, y)).lightness();
        }
        return int(sum / (((image.height() + 1) / 2) * ((image.width() + 1) / 2)));
    }

    // A window of the program at the top centre of the screen, where its notices come.
    bool noticeShown() const
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        for (const QString &window : visibleWindows(m_program.processId())) {
            const std::optional<QRect> frame = windowGeometry(window);
            if (frame && frame->top() - screen.top() < 60 && std::abs(frame->center().x() - screen.center().x()) < 8)
                return true;
        }
        return false;
    }

    // A picture the library's index does not list, as an interrupted run leaves one: the next start
    // keeps it in "Recovered" and says so.
    static bool leaveUnlistedCapture()
    {
        if (!QDir(libraryRoot()).removeRecursively())
            return false;
        const QString folder = libraryRoot() + QStringLiteral("/LibraryMedia/")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (!QDir().mkpath(folder))
            return false;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        return picture.save(folder + QStringLiteral("/Screenshot.png"));
    }

private Q_SLOTS:
    void initTestCase() { m_probe = QDir::homePath() + QStringLiteral("/session-stalls.txt"); }
    void cleanup() { endProgram(m_program); }

    void colourSchemeFollowsTheDesktopWithoutWaiting()
    {
        PortalSettingsStandIn portal;
        portal.answer = StandInAnswer::late;
        portal.lateMs = 2500;
        portal.colorScheme = 1;
        const bool steered = portal.serve(bus());
        start();
        QTRY_VERIFY_WITH_TIMEOUT(!libraryWindow().isEmpty(), 30000);
        if (!steered)
            QSKIP("The session's own portal holds its name: the launch was not held up, the scheme is its own.");

        // Asked at launch and answered late: the program went on meanwhile, and the palette followed
        // the answer when it came.
        QTRY_VERIFY_WITH_TIMEOUT(portal.questions > 0, 10000);
        const qint64 asked = monotonicNs();
        const QString window = libraryWindow();
        QTRY_VERIFY2_WITH_TIMEOUT(lightness(window) >= 0 && lightness(window) < 110,
            qPrintable(QStringLiteral("lightness %1").arg(lightness(window))), 20000);
        const qint64 seen = monotonicNs();
        const double longest = longestStallMs(stalls(m_probe), asked, seen);
        QVERIFY2(longest < 250, qPrintable(QStringLiteral("the GUI thread stalled %1 ms").arg(longest)));

        // The desktop turning light while the program runs turns its windows light too.
        portal.announce(2);
        QTRY_VERIFY2_WITH_TIMEOUT(
            lightness(window) > 150, qPrintable(QStringLiteral("lightness %1").arg(lightness(window))), 20000);
        portal.withdraw();
    }

    void noticeReachesTheUser_data()
    {
        QTest::addColumn<StandInAnswer>("daemonAnswer");
        QTest::addColumn<bool>("daemonThere");
        QTest::newRow("daemon answers") << StandInAnswer::atOnce << true;
        QTest::newRow("daemon hangs") << StandInAnswer::never << true;
        QTest::newRow("no daemon") << StandInAnswer::atOnce << false;
    }

    void noticeReachesTheUser()
    {
        QFETCH(StandInAnswer, daemonAnswer);
        QFETCH(bool, daemonThere);
        const QString service = QStringLiteral("org.freedesktop.Notifications");
        QVERIFY(leaveUnlistedCapture());

        NotificationsStandIn daemon;
        daemon.answer = daemonAnswer;
        std::unique_ptr<QProcess> monitor;
        bool serving = false;
        // The name goes back to the session whatever the row's end.
        const auto release = qScopeGuard([&] {
            if (serving)
                daemon.withdraw();
            if (monitor && monitor->state() != QProcess::NotRunning) {
                ::kill(pid_t(monitor->processId()), SIGTERM);
                monitor->waitForFinished(5000);
            }
        });
        if (daemonThere && !(serving = daemon.serve(bus()))) {
            if (daemonAnswer != StandInAnswer::atOnce)
                QSKIP("The session's own notification daemon holds its name: it cannot be made to hang.");
            // The session's daemon: what the program sends it is read off the bus.
            monitor = std::make_unique<QProcess>();
            monitor->setProcessChannelMode(QProcess::MergedChannels);
            monitor->start(QStringLiteral("dbus-monitor"),
                { QStringLiteral("--session"),
                    QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'") });
            QVERIFY(monitor->waitForStarted());
        }
        if (!daemonThere && nameOwned(service))
            QSKIP("The session's own notification daemon holds its name: there is no session without one here.");

        start();
        QByteArray monitored;
        const auto notified = [&] {
            if (monitor) {
                monitored += monitor->readAll();
                return monitored.contains("Captures recovered");
            }
            return std::any_of(
                daemon.received.cbegin(), daemon.received.cend(), [](const NotificationsStandIn::Received &got) {
                    return got.summary == QLatin1String("Captures recovered")
                        && got.body.contains(QStringLiteral("“Recovered”"));
                });
        };
        if (!daemonThere) {
            QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), 30000);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(notified(), 20000);
        const qint64 sent = monotonicNs();
        if (daemonAnswer == StandInAnswer::atOnce) {
            // The daemon has it; our own notice stays away.
            QVERIFY(!QTest::qWaitFor([this] { return noticeShown(); }, 3000));
        } else {
            // The daemon never answers: our own notice shows it once the deadline has passed. The launch's
            // own work falls in this stretch, so its longest stall is reported, not judged here (the client's
            // own waits are judged in tst_desktopservices, where nothing else runs).
            QTRY_VERIFY_WITH_TIMEOUT(noticeShown(), 15000);
            const double longest = longestStallMs(stalls(m_probe), sent, monotonicNs());
            qInfo("longest GUI stall while the daemon hung: %.0f ms", longest);
        }
    }
};

QTEST_MAIN(DesktopSessionTest)
#include "tst_desktopsession_desktop.moc"
