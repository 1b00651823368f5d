#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

using ProgramDriver::visibleWindows;
using ProgramDriver::windowsTitled;
using ProgramDriver::xdotool;

// The real program, started after an update from an older version: What's New maps once, Continue
// closes it, and the next start shows none.
class tst_WhatsNew : public QObject
{
    Q_OBJECT

private slots:
    void showsOnceAfterAnUpdate();

private:
    bool start(QProcess &program);
    bool stop(QProcess &program);
};

bool tst_WhatsNew::start(QProcess &program)
{
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(ProgramDriver::executable(), {});
    return program.waitForStarted();
}

bool tst_WhatsNew::stop(QProcess &program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    return program.waitForFinished(20000) && program.exitCode() == 0;
}

void tst_WhatsNew::showsOnceAfterAnUpdate()
{
    const QString title = QStringLiteral("What's New in Lumatrope");
    {
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(QStringLiteral("whatsNewLastSeenVersion"), QStringLiteral("0.0.1")));
        QVERIFY(preferences.set(QStringLiteral("setupShown"), true));
    }
    QProcess first;
    QVERIFY(start(first));
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = windowsTitled(first.processId(), title).value(0)).isEmpty(), 30000);
    // Continue is the default button. A press that reaches the window before it takes keys is repeated.
    const auto continuePressed = [&] {
        const QString shown = windowsTitled(first.processId(), title).value(0);
        if (shown.isEmpty())
            return true;
        xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown });
        xdotool({ QStringLiteral("key"), QStringLiteral("--window"), shown, QStringLiteral("Return") });
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(continuePressed(), 15000);
    QVERIFY(stop(first));
    {
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.value(QStringLiteral("whatsNewLastSeenVersion")).toString() != u"0.0.1");
    }

    QProcess second;
    QVERIFY(start(second));
    // Launch has finished once the tray icon is docked; What's New would have been shown by then.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(second.processId()).isEmpty(), 30000);
    QCoreApplication::processEvents();
    QVERIFY(windowsTitled(second.processId(), title).value(0).isEmpty());
    QVERIFY(stop(second));
}

QTEST_MAIN(tst_WhatsNew)
#include "tst_whatsnew.moc"
