#include "../FakeShellWindows.h"
#include "../FakeUpdates.h"
#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/App/MenuWidgets.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "Framewright/StandIns/StandInServices.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Process/SingleInstance.h"
#include "Platform/X11/HotKeys/GlobalHotKeyGrabber.h"
#include "Support/ProgramDriver.h"
#include "Support/WindowSearch.h"

#include <QAction>

#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// The shell as the program builds it (the desktop's environment, the stand-in services), in the
// harness's private home.
struct DesktopShell
{
    PreferencesStore preferences { PreferencesStore::standardFilePath() };
    ShortcutStore shortcuts { preferences, CapturePlatform::session() };
    StandInJournal journal;
    DesktopEnvironment environment { CapturePlatform::session() };
    AppDelegate delegate { preferences, shortcuts,
        withFakeUpdates(
            withFakeWindows(makeStandInServices(journal,
                                qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"), environment),
                journal),
            journal),
        environment };

    ~DesktopShell() { delegate.shutDown(); }

    // The launch to its end: its second half waits for the icon to show.
    bool launch()
    {
        QSignalSpy finished(&delegate, &AppDelegate::launchFinished);
        delegate.launch();
        return !finished.isEmpty() || finished.wait(10000);
    }

    bool hasEntry(const QString &entry) const { return journal.entries().contains(entry); }
};

QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString visibleWindowOfThisProcess()
{
    const QStringList windows = WindowSearch::windows({ QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
        QString::number(QCoreApplication::applicationPid()) });
    return windows.size() == 1 ? windows.first() : QString();
}

// Whether one of the window's ancestors belongs to trayer (its class says so).
bool isInsideTrayer(const QString &window)
{
    const QRegularExpression parentLine(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
    quint64 current = window.toULongLong();
    for (int depth = 0; depth < 16 && current != 0; ++depth) {
        const QString tree = output(QStringLiteral("xwininfo"),
            { QStringLiteral("-children"), QStringLiteral("-id"), QString::number(current) });
        const QRegularExpressionMatch match = parentLine.match(tree);
        if (!match.hasMatch()
            || tree.contains(
                QStringLiteral("Parent window id: %1").arg(match.captured(1)) + QStringLiteral(" (the root window)")))
            return false;
        current = match.captured(1).toULongLong(nullptr, 16);
        const QString windowClass = output(
            QStringLiteral("xprop"), { QStringLiteral("-id"), QString::number(current), QStringLiteral("WM_CLASS") });
        if (windowClass.contains(QLatin1String("trayer"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : MenuWidgets::title(action));
    return result;
}

} // namespace

// The shell on a real desktop: the tray icon in trayer, hot keys pressed with xdotool, and a second
// start that hands over its file.
class ShellDesktopTest : public QObject
{
    Q_OBJECT

    // Another client holding Capture Full Screen's combination (Ctrl+Alt+Super+3 by default); none when
    // it could not take it.
    static std::unique_ptr<GlobalHotKeyGrabber> fullScreenKeyHeldElsewhere()
    {
        auto otherClient = std::make_unique<GlobalHotKeyGrabber>();
        if (otherClient->grab(1, 0x33, Modifier::ctrl | Modifier::alt | Modifier::super)
            != GlobalHotKeyGrabber::Grab::held)
            return nullptr;
        return otherClient;
    }

private Q_SLOTS:
    void trayIconShowsTheStatusMenu()
    {
        DesktopShell shell;
        QVERIFY(shell.launch());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        QSystemTrayIcon *tray = shell.delegate.tray().icon();
        QVERIFY(tray && tray->isVisible());
        QCOMPARE(tray->toolTip(), QStringLiteral("Lumatrope"));
        QCOMPARE(tray->contextMenu(), shell.delegate.tray().menu());
        QCOMPARE(titles(shell.delegate.tray().menu()),
            (QStringList { "All in One", "Capture Area", "Capture Area with Snapping", "Capture Previous Area",
                "Capture Window", "Capture Full Screen", "Scrolling Capture", "Self-Timer Capture", "Capture Text", "-",
                "Record Screen", "-", "Pin to Screen", "Hide Desktop Icons", "-", "Capture History", "Library",
                "Open File…", "Open from Clipboard", "-", "About Lumatrope", "Check for Updates…", "-", "Settings…",
                "-", "Quit Lumatrope" }));

        // The icon is the one visible window of this process, inside trayer; a click on it opens the menu.
        QString icon;
        QTRY_VERIFY_WITH_TIMEOUT(!(icon = visibleWindowOfThisProcess()).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(isInsideTrayer(icon), 10000);
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("8"),
            QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1") }));
        QTRY_VERIFY_WITH_TIMEOUT(shell.delegate.tray().menu()->isVisible(), 10000);
        shell.delegate.tray().menu()->close();
    }

    // The library window opens at launch, but only once the icon is on screen: trayer maps the icon
    // when this thread has answered it, and making the window first held the icon back.
    void theLaunchWindowsWaitForTheIcon()
    {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        DesktopShell shell;
        QSignalSpy finished(&shell.delegate, &AppDelegate::launchFinished);
        shell.delegate.launch();
        QVERIFY(!shell.hasEntry(QStringLiteral("library.showHistory")));

        QVERIFY(finished.wait(10000));
        QVERIFY(shell.hasEntry(QStringLiteral("library.showHistory")));
        QWindow *icon = nullptr;
        for (QWindow *window : QGuiApplication::allWindows()) {
            if (window->objectName() == QLatin1String("QSystemTrayIconSysWindow"))
                icon = window;
        }
        QVERIFY(icon);
        QVERIFY(icon->isExposed());
    }

    void hotKeyRunsItsAction()
    {
        DesktopShell shell;
        QVERIFY(shell.launch());
        QVERIFY(shell.shortcuts.unavailable().isEmpty());
        // Capture Area: Ctrl+Alt+Super+4 by default.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+4") }));
        QTRY_VERIFY_WITH_TIMEOUT(
            shell.hasEntry(QStringLiteral("flows.captureArea capture snap=0 after=stored")), 10000);
        QVERIFY(!shell.delegate.isCapturingPredicate()());
    }

    void aCombinationHeldElsewhereIsUnavailableUntilItIsFree()
    {
        auto otherClient = fullScreenKeyHeldElsewhere();
        QVERIFY(otherClient);
        DesktopShell shell;
        QVERIFY(shell.launch());
        QCOMPARE(shell.shortcuts.unavailable(), QSet<CaptureAction> { CaptureAction::fullscreen });
        QCOMPARE(shell.shortcuts.conflict(CaptureAction::fullscreen), QStringLiteral("Used by another app."));

        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") }));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+4") }));
        QTRY_VERIFY_WITH_TIMEOUT(
            shell.hasEntry(QStringLiteral("flows.captureArea capture snap=0 after=stored")), 10000);
        QVERIFY(!shell.hasEntry(QStringLiteral("flows.captureFullScreen")));

        // The tray menu shows no key for it.
        auto fullScreenItem = [&shell]() -> QAction * {
            for (QAction *action : shell.delegate.tray().menu()->actions()) {
                if (MenuWidgets::title(action) == QLatin1String("Capture Full Screen"))
                    return action;
            }
            return nullptr;
        };
        QVERIFY(fullScreenItem());
        QCOMPARE(fullScreenItem()->text(), QStringLiteral("Capture Full Screen"));

        // The other program lets go; the next time the menu opens the key is ours again and works.
        otherClient.reset();
        QString icon;
        QTRY_VERIFY_WITH_TIMEOUT(!(icon = visibleWindowOfThisProcess()).isEmpty(), 10000);
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("8"),
            QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1") }));
        QTRY_VERIFY_WITH_TIMEOUT(shell.shortcuts.unavailable().isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            fullScreenItem()->text(), QStringLiteral("Capture Full Screen\tCtrl+Alt+Super+3"), 5000);
        shell.delegate.tray().menu()->close();
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") }));
        QTRY_VERIFY_WITH_TIMEOUT(shell.hasEntry(QStringLiteral("flows.captureFullScreen")), 10000);
    }

    // Another program that holds a combination only for a moment (as one checking whether it is free
    // does) does not keep it from the program for a minute.
    void aCombinationHeldForAMomentIsOursSoonAfter()
    {
        auto otherClient = fullScreenKeyHeldElsewhere();
        QVERIFY(otherClient);
        DesktopShell shell;
        QVERIFY(shell.launch());
        QCOMPARE(shell.shortcuts.unavailable(), QSet<CaptureAction> { CaptureAction::fullscreen });
        otherClient.reset();
        QTRY_VERIFY_WITH_TIMEOUT(shell.shortcuts.unavailable().isEmpty(), 10000);
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") }));
        QTRY_VERIFY_WITH_TIMEOUT(shell.hasEntry(QStringLiteral("flows.captureFullScreen")), 10000);
    }

    void aSecondStartHandsOverItsFile()
    {
        DesktopShell shell;
        SingleInstance instance;
        QCOMPARE(instance.claim({}), SingleInstance::Role::primary);
        connect(&instance, &SingleInstance::filesReceived, &shell.delegate, &AppDelegate::openFiles);

        QProcess second;
        second.start(ProgramDriver::executable(), { QStringLiteral("/tmp/picture.png") });
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(shell.hasEntry(QStringLiteral("library.presentFile file /tmp/picture.png")), 20000);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // A second start without files brings the library window up.
        QProcess third;
        third.start(ProgramDriver::executable(), {});
        // This process answers the forwarding: keep its event loop turning while the other waits.
        QTRY_VERIFY_WITH_TIMEOUT(third.state() == QProcess::NotRunning, 20000);
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(shell.hasEntry(QStringLiteral("libraryWindow.show")));
    }
};

QTEST_MAIN(ShellDesktopTest)
#include "tst_shell.moc"
