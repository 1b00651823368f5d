// The program ended by SIGTERM at random moments: while it starts, just after a capture (the picture
// being encoded and stored, its title read), in the middle of a take, and while a take is being
// finished. Every time it leaves cleanly (exit code 0), which under the sanitizers of the test build
// also means that no thread used what the end had already taken down. FW_QUIT_STORM sets how many
// quits (16 by default, which keeps within the test's time) and FW_QUIT_STORM_SEED the seed, for a longer run by hand.

#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

using namespace ProgramDriver;

class QuitStormTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;

    enum class Moment { starting, afterCapture, afterCaptures, duringTake, afterStop };

    static QString name(Moment moment)
    {
        switch (moment) {
        case Moment::starting:
            return QStringLiteral("while starting");
        case Moment::afterCapture:
            return QStringLiteral("after a capture");
        case Moment::afterCaptures:
            return QStringLiteral("after captures");
        case Moment::duringTake:
            return QStringLiteral("during a take");
        case Moment::afterStop:
            return QStringLiteral("after a take's stop");
        }
        return {};
    }

    bool startTake()
    {
        return openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5"))
            && xdotool({ "mousemove", "250", "250", "mousedown", "1", "mousemove", "400", "350", "mousemove", "450",
                "400", "mouseup", "1" })
            && xdotool({ "key", "Return" });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_surface = PatternWindow::showAt(
            PatternWindow::pattern(QSize(500, 400)), QPoint(200, 200), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        QVERIFY(markSetupShown());
        QVERIFY(quietRecordings());
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(QStringLiteral("recordingCountdown"), false));
        // Named by content: a capture's title is being read as the end comes.
        QVERIFY(preferences.set(QStringLiteral("nameCapturesByContent"), true));
    }

    void cleanup() { endProgram(m_program); }

    void everyQuitEndsCleanly()
    {
        const int quits
            = qEnvironmentVariableIsSet("FW_QUIT_STORM") ? qEnvironmentVariableIntValue("FW_QUIT_STORM") : 16;
        const quint32 seed = qEnvironmentVariableIsSet("FW_QUIT_STORM_SEED")
            ? quint32(qEnvironmentVariableIntValue("FW_QUIT_STORM_SEED"))
            : QRandomGenerator::global()->generate();
        qInfo() << "quit storm of" << quits << "quits, seed" << seed;
        QRandomGenerator random(seed);
        for (int i = 0; i < quits; ++i) {
            const auto moment = Moment(random.bounded(5));
            const int delayMs = random.bounded(400);
            const QString what = QStringLiteral("quit %1 %2, %3 ms after").arg(i).arg(name(moment)).arg(delayMs);
            QVERIFY2(startProgram(m_program), qPrintable(what));
            if (moment == Moment::starting) {
                QTest::qWait(100 + random.bounded(1500));
            } else {
                QVERIFY2(QTest::qWaitFor([] { return fullScreenKeyIsGrabbed(); }, 30000), qPrintable(what));
                switch (moment) {
                case Moment::starting:
                    break;
                case Moment::afterCapture:
                    QVERIFY2(xdotool({ "key", "ctrl+alt+super+3" }), qPrintable(what));
                    break;
                case Moment::afterCaptures:
                    for (int c = 0; c < 3; ++c) {
                        QVERIFY2(xdotool({ "key", "ctrl+alt+super+3" }), qPrintable(what));
                        QTest::qWait(150);
                    }
                    break;
                case Moment::duringTake:
                    QVERIFY2(startTake(), qPrintable(what));
                    QTest::qWait(500);
                    break;
                case Moment::afterStop:
                    QVERIFY2(startTake(), qPrintable(what));
                    QTest::qWait(800);
                    QVERIFY2(xdotool({ "key", "ctrl+alt+super+5" }), qPrintable(what));
                    break;
                }
                QTest::qWait(delayMs);
            }
            ::kill(pid_t(m_program.processId()), SIGTERM);
            QVERIFY2(m_program.waitForFinished(30000), qPrintable(what));
            // A signal that comes before the program has set up its handling ends it as it ends any
            // program; only that is no fault.
            const bool clean = m_program.exitStatus() == QProcess::NormalExit && m_program.exitCode() == 0;
            const bool beforeHandling = moment == Moment::starting && m_program.exitStatus() == QProcess::CrashExit
                && m_program.exitCode() == SIGTERM;
            QVERIFY2(clean || beforeHandling,
                qPrintable(what
                    + QStringLiteral(": %1 %2")
                          .arg(m_program.exitStatus() == QProcess::CrashExit ? QStringLiteral("signal")
                                                                             : QStringLiteral("exit"))
                          .arg(m_program.exitCode())));
        }
    }
};

QTEST_MAIN(QuitStormTest)
#include "tst_quitstorm_desktop.moc"
