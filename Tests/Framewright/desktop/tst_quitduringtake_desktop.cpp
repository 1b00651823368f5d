// FW_OPTIMISED_PROGRAM=1
// The program told to end in the middle of a take, as a logout (SIGTERM, SIGHUP) or Ctrl+C in its
// terminal (SIGINT) tells it: the take is stopped and stored in the library as its Stop would store it,
// a movie that plays for as long as the take ran, before the program leaves; nothing is left to recover.

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Paths/Paths.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace ProgramDriver;

class QuitDuringTakeTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;

    bool outlineShown() const
    {
        return !windowsNamed(m_program.processId(), QStringLiteral("^Lumatrope Recording Outline$")).isEmpty();
    }
    static QStringList takesIn(const QString &folder)
    {
        return QDir(folder).entryList({ QStringLiteral("Framewright-*.mp4") }, QDir::Files);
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
    }

    void cleanup() { endProgram(m_program); }

    void theTakeIsStoredBeforeTheEnd_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void theTakeIsStoredBeforeTheEnd()
    {
        QFETCH(int, signalNumber);
        const QString temporary = Paths::privateTemporaryFolder();
        QVERIFY(!temporary.isEmpty());
        QVERIFY(startProgram(m_program));
        QVERIFY(closeLaunchLibraryWindow(m_program.processId()));
        const int before = records().size();

        QVERIFY(openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5")));
        QVERIFY(xdotool({ "mousemove", "250", "250", "mousedown", "1", "mousemove", "400", "350", "mousemove", "550",
            "450", "mouseup", "1" }));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(outlineShown(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(takesIn(temporary).size(), 1, 10000);
        QElapsedTimer take;
        take.start();
        QTest::qWait(3000);
        ::kill(pid_t(m_program.processId()), signalNumber);
        const double recorded = take.elapsed() / 1000.0;
        QVERIFY(m_program.waitForFinished(20000));
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);

        const QList<LibraryItem> items = records();
        QCOMPARE(items.size(), before + 1);
        QCOMPARE(items.first().kind, LibraryMediaKind::movie);
        const MovieProbe movie = MovieProbe::read(LibraryHistoryStore(libraryRoot()).filePath(items.first()));
        QVERIFY2(movie.ok, qPrintable(movie.error));
        QCOMPARE(movie.streams.first().size, QSize(300, 200));
        // From the take's first frame, which follows the outline by a little, to the signal.
        QVERIFY2(movie.videoDuration >= recorded - 1.0 && movie.videoDuration <= recorded + 0.5,
            qPrintable(QStringLiteral("%1 s stored of a %2 s take").arg(movie.videoDuration).arg(recorded)));
        QVERIFY(takesIn(temporary).isEmpty());
        QVERIFY(takesIn(libraryRoot() + QStringLiteral("/Recovered")).isEmpty());
    }
};

QTEST_MAIN(QuitDuringTakeTest)
#include "tst_quitduringtake_desktop.moc"
