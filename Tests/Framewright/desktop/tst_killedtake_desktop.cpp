#include "Platform/Media/FragmentedMovie.h"
#include "Platform/Paths/Paths.h"
#include "Support/MovieProbe.h"
#include "Support/NotifyCalls.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace ProgramDriver;

// The program killed (SIGKILL) in the middle of a take, then started again: the seconds recorded up
// to the kill are kept as a movie that plays, in the library's "Recovered" folder, and the user is
// told. A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class KilledTakeDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    QTemporaryDir m_logs;
    std::unique_ptr<PatternWindow> m_surface;

    bool outlineShown() const
    {
        return !windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording Outline$")).isEmpty();
    }
    static QString recoveredFolder() { return libraryRoot() + QStringLiteral("/Recovered"); }
    static QStringList takesIn(const QString &folder)
    {
        QStringList paths;
        for (const QString &name : QDir(folder).entryList({ QStringLiteral("Framewright-*.mp4") }, QDir::Files))
            paths.append(folder + QLatin1Char('/') + name);
        return paths;
    }
    // How much of a movie being written a player could read now.
    static qint64 playableNow(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? FragmentedMovie::playableLength(file) : 0;
    }

    // The program, its log in a file of its own; ready once its hot keys are taken.
    void start(const QString &log)
    {
        QVERIFY(markSetupShown());
        m_program.setStandardOutputFile(m_logs.filePath(log));
        m_program.setStandardErrorFile(m_logs.filePath(log));
        m_program.start(executable(), {});
        QVERIFY(m_program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(fullScreenKeyIsGrabbed(), 30000);
    }

    // A window of the program at the top centre of the screen, where notices come.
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

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_logs.isValid());
        m_surface = PatternWindow::showAt(
            PatternWindow::pattern(QSize(500, 400)), QPoint(200, 200), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        QVERIFY(quietRecordings());
    }

    void cleanup() { endProgram(m_program); }

    void theSecondsBeforeAKillAreRecovered()
    {
        const QString temporary = Paths::privateTemporaryFolder();
        QVERIFY(!temporary.isEmpty());
        QVERIFY(takesIn(temporary).isEmpty());
        start(QStringLiteral("killed.log"));
        const int before = records().size();

        QVERIFY(openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")));
        QVERIFY(xdotool({ "mousemove", "250", "250", "mousedown", "1", "mousemove", "400", "350", "mousemove", "550",
            "450", "mouseup", "1" }));
        QElapsedTimer take;
        take.start();
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(takesIn(temporary).size(), 1, 10000);
        const QString movie = takesIn(temporary).first();
        // Killed once a few fragments, a couple of seconds, are whole on disk.
        int fragments = 0;
        qint64 playable = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const qint64 now = playableNow(movie);
                if (now > playable) {
                    playable = now;
                    ++fragments;
                }
                return fragments >= 3;
            },
            30000));
        m_program.kill();
        QVERIFY(m_program.waitForFinished(10000));
        const double recorded = take.elapsed() / 1000.0;
        QCOMPARE(records().size(), before);

        // The next start keeps the take as far as it plays, and says so: through the desktop's notification
        // daemon where one runs, else in its own notice.
        NotifyCalls notifications;
        QVERIFY(notifications.listening());
        start(QStringLiteral("started.log"));
        QTRY_COMPARE_WITH_TIMEOUT(takesIn(recoveredFolder()).size(), 1, 20000);
        // The notice goes by itself after a while: it is looked for before the slow reading of the movie.
        // Each look asks the X server through xdotool, so the wait is bounded by the clock, not by looks.
        QVERIFY(QTest::qWaitFor([&] { return notifications.sent("Captures recovered") || noticeShown(); }, 10000));
        QVERIFY(takesIn(temporary).isEmpty());
        const QString kept = takesIn(recoveredFolder()).first();
        const MovieProbe probe = MovieProbe::read(kept);
        QVERIFY2(probe.ok, qPrintable(probe.error));
        QCOMPARE(probe.streams.first().type, QStringLiteral("video"));
        QCOMPARE(probe.streams.first().size, QSize(300, 200));
        // Whole fragments of about a second each: at least the two before the third, never more than
        // the take's own time.
        QVERIFY2(probe.videoDuration >= 1.9 && probe.videoDuration <= recorded + 0.5,
            qPrintable(QStringLiteral("%1 s kept of a %2 s take").arg(probe.videoDuration).arg(recorded)));
        QVERIFY(!MovieProbe::greyFrames(kept, QSize(300, 200)).isEmpty());
        // The library itself lists nothing it did not store.
        QCOMPARE(records().size(), before);

        // Nothing is left to recover at the start after.
        QVERIFY(stopProgram(m_program));
        start(QStringLiteral("again.log"));
        QCOMPARE(takesIn(recoveredFolder()), QStringList { kept });
    }
};

QTEST_MAIN(KilledTakeDesktopTest)
#include "tst_killedtake_desktop.moc"
