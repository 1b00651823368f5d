#include "FramewrightCore/Library/LibraryLock.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include "Support/ProgramDriver.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace ProgramDriver;

// The command-line actions (lumatrope --capture-screen …): what a key bound in the desktop's own keyboard
// settings runs, and what the desktop entry's actions run. Each is carried out by the running program,
// which a start with an action becomes when none runs yet.
class CommandActionsTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;

    // A later start with the arguments, run to its end; its exit code.
    static int runCommand(const QStringList &arguments)
    {
        QProcess command;
        command.setProcessChannelMode(QProcess::ForwardedChannels);
        command.start(executable(), arguments);
        if (!command.waitForFinished(60000)) {
            command.kill();
            command.waitForFinished();
            return -1;
        }
        return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -2;
    }

    // The ordinary windows of the program on screen: not its tray icon, not a panel that floats above
    // everything, not a desktop cover.
    QStringList ordinaryWindows() const
    {
        QStringList windows;
        for (const QString &window : visibleWindows(m_program.processId())) {
            const QStringList states = windowStates(window);
            const std::optional<QRect> frame = windowGeometry(window);
            if (frame && frame->width() > 64 && !states.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))
                && !states.contains(QStringLiteral("_NET_WM_STATE_BELOW")))
                windows.append(window);
        }
        return windows;
    }

    void startRunning()
    {
        QVERIFY(startProgram(m_program));
        QTRY_VERIFY_WITH_TIMEOUT(LibraryLock::heldElsewhere(libraryRoot()), 60000);
        QVERIFY(closeLaunchLibraryWindow(m_program.processId()));
    }

    // Whether the overlay took the keyboard and covers the screen; Escape then closes it.
    bool overlayShownAndCancelled()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const auto covered = [&] {
            for (const QString &window : visibleWindows(m_program.processId())) {
                const std::optional<QRect> frame = windowGeometry(window);
                if (frame && frame->contains(screen))
                    return true;
            }
            return false;
        };
        return QTest::qWaitFor([] { return !keyboardIsFree(); }, 30000) && QTest::qWaitFor(covered, 10000)
            && pressKeys(QStringLiteral("Escape")) && QTest::qWaitFor(keyboardIsFree, 10000);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(QDir(libraryRoot()).removeRecursively());
        QVERIFY(markSetupShown());
    }

    void cleanup()
    {
        endProgram(m_program);
        QFile::remove(PreferencesStore::standardFilePath());
    }

    // With no Lumatrope running, the start that asks for a capture is the program: it takes the capture
    // and keeps running in the tray, without the library window a plain start opens.
    void actionStartsTheProgram()
    {
        QVERIFY(startProgram(m_program, { QStringLiteral("--capture-screen") }));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 60000);
        QCOMPARE(records().first().kind, LibraryMediaKind::image);
        QVERIFY(trayIcon(m_program.processId()));
        QVERIFY2(ordinaryWindows().isEmpty(), qPrintable(ordinaryWindows().join(u' ')));
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    // With Lumatrope running, each command hands its action over and leaves at once.
    void actionIsHandedToTheRunningProgram_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("--capture-screen") << QStringLiteral("--capture-screen") << QStringLiteral("stored");
        QTest::newRow("--capture-area") << QStringLiteral("--capture-area") << QStringLiteral("overlay");
        QTest::newRow("--capture-text") << QStringLiteral("--capture-text") << QStringLiteral("overlay");
        QTest::newRow("--all-in-one") << QStringLiteral("--all-in-one") << QStringLiteral("capture bar");
    }

    void actionIsHandedToTheRunningProgram()
    {
        QFETCH(QString, option);
        QFETCH(QString, outcome);
        startRunning();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(runCommand({ option }), 0);
        if (outcome == u"stored") {
            QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 30000);
        } else if (outcome == u"overlay") {
            QVERIFY(overlayShownAndCancelled());
            QVERIFY(records().isEmpty());
        } else {
            const auto bar
                = [this] { return windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Capture Bar$")); };
            QTRY_VERIFY_WITH_TIMEOUT(!bar().isEmpty(), 30000);
            QVERIFY(activate(bar().first()) && pressKeys(QStringLiteral("Escape")));
            QTRY_VERIFY_WITH_TIMEOUT(bar().isEmpty(), 10000);
        }
        // An action is no plain start: the library window stays closed.
        QVERIFY2(ordinaryWindows().isEmpty(), qPrintable(ordinaryWindows().join(u' ')));
        QCOMPARE(m_program.state(), QProcess::Running);
    }
};

QTEST_MAIN(CommandActionsTest)
#include "tst_commandactions_desktop.moc"
