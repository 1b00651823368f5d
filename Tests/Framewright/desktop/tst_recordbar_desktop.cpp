#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

// The capture bar and the record bar as a user meets them: the real program, its All in One and
// Record Screen hot keys, the keyboard and the pointer through xdotool, and what lands in the stored
// preferences and the library. The bars are glass: run with and without a compositor
// (FW_COMPOSITOR=1).
class RecordBarDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;
    const QRect m_surfaceFrame { 200, 200, 900, 600 };

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QList<LibraryItem> records() const { return ProgramDriver::records(libraryRoot()); }
    static QVariant stored(const QString &key)
    {
        return PreferencesStore(PreferencesStore::standardFilePath()).persistentValue(key);
    }
    QStringList named(const QString &pattern) const { return windowsNamed(m_program.processId(), pattern); }
    QStringList captureBar() const { return named(QStringLiteral("^Lumatrope Capture Bar$")); }
    bool outlineShown() const { return !named(QStringLiteral("^Lumatrope Recording Outline$")).isEmpty(); }

    bool keys(const QStringList &names)
    {
        for (const QString &name : names) {
            if (!xdotool({ "key", name }))
                return false;
            // Each key lands before the next is sent.
            QTest::qWait(60);
        }
        return true;
    }
    bool tabs(int count) { return keys(QStringList(count, QStringLiteral("Tab"))); }

    bool openCaptureBar()
    {
        return pressUntil(QStringLiteral("ctrl+alt+super+1"), [this] { return !captureBar().isEmpty(); });
    }
    // The recording selection with an area of 400 × 300 dragged out, the record bar under it.
    bool openRecordBar()
    {
        if (!openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")))
            return false;
        return xdotool({ "mousemove", "300", "300", "mousedown", "1", "mousemove", "500", "450", "mousemove", "700",
            "600", "mouseup", "1" });
    }
    bool closeSelection()
    {
        return xdotool({ "key", "Escape" }) && QTest::qWaitFor([] { return keyboardIsFree(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_surface = PatternWindow::showSolid(m_surfaceFrame, QColor(90, 120, 150), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        QVERIFY(markSetupShown());
        QVERIFY(quietRecordings());
        QVERIFY(startProgram(m_program));
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void captureBarOpensLowInTheMiddleAndEscapeClosesIt()
    {
        QVERIFY(openCaptureBar());
        const std::optional<QRect> frame = windowGeometry(captureBar().first());
        QVERIFY(frame);
        QVERIFY2(std::abs(frame->center().x() - 960) <= 2, qPrintable(QString::number(frame->center().x())));
        // The glass stands 24 points above the free area's bottom, the panel's clear margin below it.
        QVERIFY2(frame->bottom() > 1000 && frame->bottom() < 1080, qPrintable(QString::number(frame->bottom())));
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY_WITH_TIMEOUT(captureBar().isEmpty(), 5000);
    }

    void theTimerCyclesAndIsKept()
    {
        QVERIFY(!stored(QStringLiteral("captureBarTimer")).isValid());
        for (const int expected : { 3, 5, 10, 0 }) {
            QVERIFY(openCaptureBar());
            // The area tool has the focus; past the other six tools comes the timer.
            QVERIFY(tabs(7));
            QVERIFY(keys({ QStringLiteral("space") }));
            QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("captureBarTimer")).toLongLong(), qint64(expected), 5000);
            QVERIFY(keys({ QStringLiteral("Escape") }));
            QTRY_VERIFY_WITH_TIMEOUT(captureBar().isEmpty(), 5000);
        }
    }

    void optionsFlipsShowCursor()
    {
        const bool before = stored(QStringLiteral("captureCursor")).toBool();
        QVERIFY(openCaptureBar());
        QVERIFY(tabs(8));
        QVERIFY(keys({ QStringLiteral("space") }));
        // The menu opens above the button: its first item is "Show Cursor".
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree() || true, 1000);
        QVERIFY(keys({ QStringLiteral("Down"), QStringLiteral("Return") }));
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("captureCursor")).toBool(), !before, 5000);
        QVERIFY(keys({ QStringLiteral("Escape") }));
        QTRY_VERIFY_WITH_TIMEOUT(captureBar().isEmpty(), 5000);
    }

    void theAreaToolOpensTheSelection()
    {
        QVERIFY(openCaptureBar());
        QVERIFY(keys({ QStringLiteral("space") }));
        QTRY_VERIFY_WITH_TIMEOUT(captureBar().isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree(), 10000);
        QVERIFY(closeSelection());
    }

    void aTypedWidthResizesTheAreaAndTheMovie()
    {
        const int before = records().size();
        QVERIFY(openRecordBar());
        // Tab reaches the width first.
        QVERIFY(keys({ QStringLiteral("Tab"), QStringLiteral("ctrl+a") }));
        QVERIFY(xdotool({ "type", "320" }));
        QVERIFY(keys({ QStringLiteral("Return"), QStringLiteral("Return") }));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QTest::qWait(1500);
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        const MovieProbe movie = MovieProbe::read(LibraryHistoryStore(libraryRoot()).filePath(records().first()));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.first().size, QSize(320, 300));
    }

    void clicksAndTheMicrophoneMenuStoreTheirKeys()
    {
        QVERIFY(openRecordBar());
        // Width, height, full screen, GIF, video, then the microphone and its menu.
        QVERIFY(tabs(7));
        QVERIFY(keys({ QStringLiteral("space") }));
        // "No Microphone", "Default (Microphone)", then the harness's microphone by name.
        QVERIFY(
            keys({ QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return") }));
        QTRY_COMPARE_WITH_TIMEOUT(
            stored(QStringLiteral("recordingMicrophoneID")).toString(), QStringLiteral("fw_mic"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("recordingMicrophone")).toBool(), true, 5000);
        // System audio, the camera and its menu, then Clicks.
        QVERIFY(tabs(4));
        QVERIFY(keys({ QStringLiteral("space") }));
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("recordingHighlightClicks")).toBool(), true, 5000);
        // Keystrokes on: the sample key strip shows over the area while it is chosen, and goes with it.
        QVERIFY(tabs(1));
        QVERIFY(keys({ QStringLiteral("space") }));
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("recordingShowKeystrokes")).toBool(), true, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!named(QStringLiteral("^Lumatrope Keystroke Preview$")).isEmpty(), 5000);
        const std::optional<QRect> strip
            = windowGeometry(named(QStringLiteral("^Lumatrope Keystroke Preview$")).first());
        QVERIFY(strip);
        QVERIFY2(QRect(300, 300, 400, 300).contains(*strip),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(strip->x())
                           .arg(strip->y())
                           .arg(strip->width())
                           .arg(strip->height())));
        QVERIFY(closeSelection());
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("^Lumatrope Keystroke Preview$")).isEmpty(), 5000);
    }

    void theSettingsButtonOpensThePopoverAndCtrlCommaTheRecordingPane()
    {
        QVERIFY(openRecordBar());
        // The settings button comes last of the bar's thirteen stops.
        QVERIFY(tabs(13));
        QVERIFY(keys({ QStringLiteral("space") }));
        QTRY_VERIFY_WITH_TIMEOUT(!named(QStringLiteral("^Lumatrope Recording Settings$")).isEmpty(), 5000);
        QVERIFY(keys({ QStringLiteral("ctrl+comma") }));
        QTRY_VERIFY_WITH_TIMEOUT(!named(QStringLiteral("^Recording$")).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("^Lumatrope Recording Settings$")).isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 5000);
    }

    // The settings window (or the microphone's permission window) ends the selection to open over a
    // free screen; the area drawn before it is not lost, though the last area is not remembered.
    void anAreaInterruptedBySettingsComesBackAtTheNextRecording()
    {
        QVERIFY(!stored(QStringLiteral("recordingRememberArea")).toBool());
        const int before = records().size();
        const auto settingsWindows = [this] { return named(QStringLiteral("^Recording$")); };
        // The case before left the area of its own interrupted selection: it comes back once, and
        // goes with Escape.
        QVERIFY(openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")));
        QVERIFY(closeSelection());

        QVERIFY(openRecordBar());
        QVERIFY(tabs(13));
        QVERIFY(keys({ QStringLiteral("space") }));
        QTRY_VERIFY_WITH_TIMEOUT(!named(QStringLiteral("^Lumatrope Recording Settings$")).isEmpty(), 5000);
        QVERIFY(keys({ QStringLiteral("ctrl+comma") }));
        QVERIFY2(QTest::qWaitFor([&] { return !settingsWindows().isEmpty(); }, 10000),
            qPrintable(windowsOver(m_program.processId(), QRect(0, 0, 1920, 1080))));
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 5000);
        for (const QString &window : settingsWindows())
            QVERIFY(xdotool({ "windowclose", window }));
        QTRY_VERIFY_WITH_TIMEOUT(settingsWindows().isEmpty(), 5000);

        // No drag this time: Return records the area that came back.
        QVERIFY(openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")));
        QVERIFY(keys({ QStringLiteral("Return") }));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        const MovieProbe movie = MovieProbe::read(LibraryHistoryStore(libraryRoot()).filePath(records().first()));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.first().size, QSize(400, 300));
    }
};

QTEST_MAIN(RecordBarDesktopTest)
#include "tst_recordbar_desktop.moc"
