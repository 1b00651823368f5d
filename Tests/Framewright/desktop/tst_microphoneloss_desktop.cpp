/*
 * Unloads a virtual microphone's sound module in the middle of a real screen recording and checks
 * that the take survives. Setup writes the preferences and finds the module before it starts the
 * program; the test then drives the program with hot keys and a drag, and judges it by its windows
 * and the finished movie. The helpers reach the sound server through pactl, and cleanup puts back
 * the microphone the test removed.
 */
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

namespace {

QByteArray pactl(const QStringList &arguments)
{
    return output(QStringLiteral("pactl"), arguments);
}

// The module of the harness's virtual microphone.
QString microphoneModule()
{
    // The short list has one tab-separated line per module with its index first, so a line
    // starting "23", tab, "module-remap-source" gives "23", which unload-module accepts. An empty
    // result means the microphone is not loaded.
    for (const QByteArray &line :
        pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules") }).split('\n')) {
        if (line.contains("module-remap-source") && line.contains("source_name=fw_mic"))
            return QString::fromUtf8(line.split('\t').value(0));
    }
    return {};
}

void restoreMicrophone()
{
    // A test that failed before the unload leaves the module in place, and loading it again would
    // add a second one.
    if (!microphoneModule().isEmpty())
        return;
    pactl({ QStringLiteral("load-module"), QStringLiteral("module-remap-source"), QStringLiteral("source_name=fw_mic"),
        QStringLiteral("master=fw_mic_sink.monitor"),
        QStringLiteral("source_properties=device.description=Microphone") });
    pactl({ QStringLiteral("set-default-source"), QStringLiteral("fw_mic") });
}

} // namespace

// A take with the microphone on, whose microphone goes away in the middle: the user is told, and
// the take records on to the end.
class MicrophoneLossDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;
    const QRect m_surfaceFrame { 200, 200, 900, 600 };

    QStringList named(const QString &pattern) const { return windowsNamed(m_program.processId(), pattern); }
    bool outlineShown() const { return !named(QStringLiteral("^Lumatrope Recording Outline$")).isEmpty(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Bypassing the window manager keeps the surface at these exact coordinates, which the
        // drag relies on.
        m_surface = PatternWindow::showSolid(m_surfaceFrame, QColor(90, 120, 150), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        QVERIFY(markSetupShown());
        QVERIFY(quietRecordings());
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(QStringLiteral("recordingCountdown"), false));
        QVERIFY(preferences.set(QStringLiteral("recordingMicrophone"), true));
        QVERIFY(preferences.set(QStringLiteral("recordingMicrophoneID"), QStringLiteral("fw_mic")));
        QVERIFY(!microphoneModule().isEmpty());
        QVERIFY(startProgram(m_program));
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
    }

    void cleanupTestCase()
    {
        // Comes first because a failed QVERIFY returns at once and would leave the microphone
        // unloaded.
        restoreMicrophone();
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void theTakeGoesOnAndTheUserIsTold()
    {
        const int before = records().size();
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+5"), [] { return !keyboardIsFree(); }));
        // Selects 400 by 300 pixels, from 300,300 to 700,600, wholly inside the surface.
        QVERIFY(xdotool({ "mousemove", "300", "300", "mousedown", "1", "mousemove", "500", "450", "mousemove", "700",
            "600", "mouseup", "1" }));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QTest::qWait(1000);
        // Taken once the outline is up, so that window is already in the count and does not pass
        // for the notice.
        const QStringList shownBefore = visibleWindows(m_program.processId());
        pactl({ QStringLiteral("unload-module"), microphoneModule() });
        QVERIFY(microphoneModule().isEmpty());
        // A notice comes up; the take records on.
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(m_program.processId()).size() > shownBefore.size(), 10000);
        QTest::qWait(1500);
        QVERIFY(outlineShown());
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        const MovieProbe movie = MovieProbe::read(LibraryHistoryStore(libraryRoot()).filePath(records().first()));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.first().type, QStringLiteral("video"));
        // About one second was recorded before the loss and at least 1.5 after it, so a movie cut
        // off at the loss would fall short of 2.0.
        QVERIFY2(movie.videoDuration > 2.0, qPrintable(QString::number(movie.videoDuration)));
    }
};

QTEST_MAIN(MicrophoneLossDesktopTest)
#include "tst_microphoneloss_desktop.moc"
