#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

namespace {

QByteArray pactl(const QStringList &arguments)
{
    return output(QStringLiteral("pactl"), arguments);
}

// The sound server's record streams, by index.
QStringList recordStreams()
{
    QStringList streams;
    for (const QByteArray &line :
        pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs") }).split('\n')) {
        if (!line.trimmed().isEmpty())
            streams.append(QString::fromUtf8(line.split('\t').value(0)));
    }
    return streams;
}

} // namespace

// A take with the system audio on, whose stream fails in the middle: the user is told, as for a lost
// microphone, and the take records on to the end. It ends the harness's sound server, so it is the
// only case here.
class SystemAudioLossDesktopTest : public QObject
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
        m_surface = PatternWindow::showSolid(m_surfaceFrame, QColor(90, 120, 150), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        QVERIFY(markSetupShown());
        QVERIFY(quietRecordings());
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(QStringLiteral("recordingCountdown"), false));
        QVERIFY(preferences.set(QStringLiteral("recordingAudio"), true));
        QVERIFY(startProgram(m_program));
        QVERIFY(xdotool({ "mousemove", "900", "900" }));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void theTakeGoesOnAndTheUserIsTold()
    {
        const int before = records().size();
        const QStringList streamsBefore = recordStreams();
        QVERIFY(openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")));
        QVERIFY(xdotool({ "mousemove", "300", "300", "mousedown", "1", "mousemove", "500", "450", "mousemove", "700",
            "600", "mouseup", "1" }));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        // The take's own stream of the output's monitor.
        QStringList taken;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                taken = recordStreams();
                for (const QString &stream : streamsBefore)
                    taken.removeAll(stream);
                return taken.size() == 1;
            }(),
            10000);
        const QDeadlineTimer recorded(1000);
        QVERIFY(QTest::qWaitFor([&] { return recorded.hasExpired(); }, 5000));
        const QStringList shownBefore = visibleWindows(m_program.processId());
        // The sound server ends (as when it crashes or the desktop restarts it), and the stream with it:
        // a vanished output alone is no failure, the server moves the stream to the next one.
        pactl({ QStringLiteral("exit") });
        QTRY_VERIFY_WITH_TIMEOUT(output(QStringLiteral("pactl"), { QStringLiteral("info") }).isEmpty(), 5000);
        // A notice comes up; the take records on.
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(m_program.processId()).size() > shownBefore.size(), 10000);
        QVERIFY(outlineShown());
        const QDeadlineTimer more(1000);
        QVERIFY(QTest::qWaitFor([&] { return more.hasExpired(); }, 5000));
        QVERIFY(outlineShown());
        QVERIFY(pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 30000);
        const MovieProbe movie = MovieProbe::read(LibraryHistoryStore(libraryRoot()).filePath(records().first()));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.first().type, QStringLiteral("video"));
        QVERIFY2(movie.videoDuration > 1.5, qPrintable(QString::number(movie.videoDuration)));
    }
};

QTEST_MAIN(SystemAudioLossDesktopTest)
#include "tst_systemaudioloss_desktop.moc"
