#include "Platform/Desktop/TrayWatcherProbe.h"

#include "Support/PrivateBus.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

enum class Watcher { none, answering, silentThenAnswering, silentThenGone };

} // namespace

Q_DECLARE_METATYPE(Watcher)

// Whether Qt may look for a StatusNotifierItem panel: settled at once without a watcher or when the
// watcher answers, held while it is hung, and settled when it answers late or goes away. The watcher is
// the tests' own (fw-sni-watcher) on a private bus; a hung one is that program stopped.
class TrayWatcherProbeTest : public QObject
{
    Q_OBJECT

private:
    static bool startWatcher(QProcess &watcher, const PrivateBus &bus)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        watcher.setProcessEnvironment(environment);
        watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        watcher.start(QStringLiteral(FW_SNI_WATCHER_PROGRAM), { QStringLiteral("--print") });
        if (!watcher.waitForStarted())
            return false;
        QByteArray said;
        return QTest::qWaitFor([&] { return (said += watcher.readAllStandardOutput()).contains("ready\n"); }, 20000);
    }

private Q_SLOTS:
    void settlesOnlyOnceQtWouldNotStall_data()
    {
        QTest::addColumn<Watcher>("watcher");
        QTest::newRow("no watcher") << Watcher::none;
        QTest::newRow("watcher answers") << Watcher::answering;
        QTest::newRow("hung watcher comes back") << Watcher::silentThenAnswering;
        QTest::newRow("hung watcher goes away") << Watcher::silentThenGone;
    }

    void settlesOnlyOnceQtWouldNotStall()
    {
        QFETCH(Watcher, watcher);
        PrivateBus bus;
        QVERIFY(bus.start());
        QProcess watcherProgram;
        const auto end = qScopeGuard([&] {
            if (watcherProgram.state() == QProcess::NotRunning)
                return;
            ::kill(pid_t(watcherProgram.processId()), SIGKILL);
            watcherProgram.waitForFinished(5000);
        });
        const bool silent = watcher == Watcher::silentThenAnswering || watcher == Watcher::silentThenGone;
        if (watcher != Watcher::none) {
            QVERIFY(startWatcher(watcherProgram, bus));
            if (silent)
                QCOMPARE(::kill(pid_t(watcherProgram.processId()), SIGSTOP), 0);
        }

        // A name of its own for each bus: a name once used stays bound to its first bus.
        TrayWatcherProbe probe(bus.connect(QStringLiteral("probe-") + QString::fromLatin1(QTest::currentDataTag())));
        QSignalSpy settled(&probe, &TrayWatcherProbe::settled);
        QSignalSpy reported(&probe, &TrayWatcherProbe::watcherSilent);
        if (!silent) {
            QTRY_VERIFY_WITH_TIMEOUT(probe.isSettled(), 10000);
            QCOMPARE(settled.size(), 1);
            QCOMPARE(reported.size(), 0);
            return;
        }

        // Hung: said once, and Qt is not let ask, however long it lasts.
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 20000);
        QVERIFY(!probe.isSettled());
        bool ranEarly = false;
        probe.whenSettled(this, [&ranEarly] { ranEarly = true; });
        QVERIFY(!ranEarly);

        if (watcher == Watcher::silentThenAnswering) {
            QCOMPARE(::kill(pid_t(watcherProgram.processId()), SIGCONT), 0);
        } else {
            QCOMPARE(::kill(pid_t(watcherProgram.processId()), SIGKILL), 0);
            QVERIFY(watcherProgram.waitForFinished(5000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(probe.isSettled(), 20000);
        QVERIFY(ranEarly);
        QCOMPARE(settled.size(), 1);
        QCOMPARE(reported.size(), 1);

        // Asked after the answer, it runs the work at once.
        bool ranAfter = false;
        probe.whenSettled(this, [&ranAfter] { ranAfter = true; });
        QVERIFY(ranAfter);
    }

    // Without a session bus Qt asks nobody, and nothing waits.
    void withoutABusItIsSettledAtOnce()
    {
        TrayWatcherProbe probe(QDBusConnection(QStringLiteral("not connected")));
        QVERIFY(probe.isSettled());
    }
};

QTEST_GUILESS_MAIN(TrayWatcherProbeTest)
#include "tst_traywatcherprobe.moc"
