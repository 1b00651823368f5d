#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Recording/RecordingPillModel.h"
#include "Framewright/RecordingHUD/RecordingPill.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/MovieProbe.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

using namespace ProgramDriver;

namespace {

// Busy loops, four for every processor, for as long as it lives, as a loaded machine has: the
// program's threads, the X server and FFmpeg's loading all wait their turn. With one loop a processor
// the take's start was seldom late enough to show.
class BusyProcessors
{
public:
    BusyProcessors()
    {
        for (int i = 0; i < 4 * std::max(QThread::idealThreadCount(), 1); ++i) {
            auto loop = std::make_unique<QProcess>();
            loop->start(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("while :; do :; done") });
            if (loop->waitForStarted(5000))
                m_loops.push_back(std::move(loop));
        }
    }
    ~BusyProcessors()
    {
        for (const auto &loop : m_loops) {
            loop->kill();
            loop->waitForFinished(5000);
        }
    }
    int count() const { return int(m_loops.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

} // namespace

// A take's movie holds what the user was shown being recorded: from the moment the pill's dot turns
// red (the clock runs from then) to the stop, on a machine whose every processor is busy, over a
// screen that is still but for one change as the dot turns red. The movie is read back with FFmpeg:
// its first frame and its length are compared with what was on screen and with that wall time.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class TakeLengthDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;
    // The recorded area, and a surface just round it over the bare root window: the pill, below the
    // area, stays clear of a window that bypasses the window manager and so stacks above it.
    const QRect m_area { 0, 300, 320, 200 };
    const QRect m_surfaceFrame = m_area.adjusted(0, -5, 5, 5);
    const QColor m_colour { 90, 120, 150 };
    const int m_fps = 30;

    QStringList named(const QString &pattern) const { return windowsNamed(m_program.processId(), pattern); }
    bool outlineShown() const { return !named(QStringLiteral("^Lumatrope Recording Outline$")).isEmpty(); }

    // The centre of the pill's dot on screen: the same pill, laid out in this process on the same
    // display, tells where in its window the dot sits.
    std::optional<QPoint> dotOnScreen() const
    {
        const QStringList pills = named(QStringLiteral("^Lumatrope Recording Pill$"));
        const std::optional<QRect> frame = pills.isEmpty() ? std::nullopt : windowGeometry(pills.first());
        if (!frame)
            return std::nullopt;
        RecordingPillModel model;
        auto *pill = new RecordingPill(model, nullptr);
        HUDPanel panel(new GlassFrame(GlassShape::capsule(), pill), HUDPanel::floating);
        panel.refit();
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.show();
        RecordingDot *dot = pill->dot();
        return frame->topLeft() + dot->mapTo(&panel, dot->rect().center());
    }

    // Whether the dot shows the take recording: the middle of a live dot is solid red, whatever the
    // pulse of its halo.
    static bool dotIsRed(QPoint dot)
    {
        const QImage seen = QGuiApplication::primaryScreen()->grabWindow(0, dot.x() - 1, dot.y() - 1, 3, 3).toImage();
        if (seen.isNull())
            return false;
        for (int y = 0; y < seen.height(); ++y) {
            for (int x = 0; x < seen.width(); ++x) {
                const QColor colour = seen.pixelColor(x, y);
                if (colour.red() < 180 || colour.green() > 130 || colour.blue() > 130)
                    return false;
            }
        }
        return true;
    }

    bool startAfresh()
    {
        return startProgram(m_program) && closeLaunchLibraryWindow(m_program.processId())
            && xdotool({ "mousemove", "950", "950" });
    }

    bool selectArea()
    {
        const QPoint end = m_area.topLeft() + QPoint(m_area.width(), m_area.height());
        return openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+5"))
            && xdotool({ "mousemove", QString::number(m_area.x()), QString::number(m_area.y()), "mousedown", "1",
                "mousemove", QString::number(m_area.center().x()), QString::number(m_area.center().y()), "mousemove",
                QString::number(end.x()), QString::number(end.y()), "mouseup", "1" });
    }

    bool stopTake()
    {
        return xdotool({ "key", "ctrl+alt+super+5" }) && QTest::qWaitFor([this] { return !outlineShown(); }, 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(markSetupShown());
        QVERIFY(quietRecordings());
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(QStringLiteral("recordingCountdown"), false));
        QVERIFY(preferences.set(QStringLiteral("recordingFPS"), m_fps));
        QVERIFY(startAfresh());
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    // The first take of a run: its writer opens and FFmpeg loads under the load too. A take of the
    // same area before it, on an idle machine and a program started afresh after it, tells where the
    // pill's dot will be, so that the dot is watched from the moment of Return: looking for the pill's
    // window on a busy machine takes longer than the take's start. The surface goes as soon as the
    // dot turns red, so the movie's first frame tells whether it began before the user was shown
    // that it had; the screen then stays still to the stop.
    void aLoadedMachineLosesNothingOfTheTake()
    {
        QVERIFY(selectArea());
        QVERIFY(xdotool({ "key", "Return" }));
        std::optional<QPoint> dot;
        QVERIFY(QTest::qWaitFor([&] { return (dot = dotOnScreen()).has_value(); }, 30000));
        QVERIFY(!m_area.contains(*dot));
        QVERIFY(QTest::qWaitFor([&] { return dotIsRed(*dot); }, 30000));
        const int first = records().size();
        QVERIFY(stopTake());
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), first + 1, 60000);
        QVERIFY(stopProgram(m_program));
        QVERIFY(startAfresh());

        m_surface = PatternWindow::showSolid(m_surfaceFrame, m_colour, Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        const int before = records().size();
        QVERIFY(selectArea());
        qint64 shownNs = 0;
        qint64 stopNs = 0;
        {
            BusyProcessors load;
            QVERIFY(load.count() > 0);
            QVERIFY(xdotool({ "key", "Return" }));
            // The pill can come up before the take records; the dot turns red once it does. Watched
            // without a pause, as a user's eye would: the screen changes the moment it turns.
            const QDeadlineTimer shown(30000);
            bool red = false;
            while (!red && !shown.hasExpired())
                red = dotIsRed(*dot);
            QVERIFY(red);
            shownNs = monotonicNs();
            m_surface->hide();
            QGuiApplication::sync();
            const QDeadlineTimer take(4000);
            QVERIFY(QTest::qWaitFor([&] { return take.hasExpired(); }, 10000));
            stopNs = monotonicNs();
            QVERIFY(stopTake());
        }
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), before + 1, 60000);
        const QString path = LibraryHistoryStore(libraryRoot()).filePath(records().first());
        const MovieProbe movie = MovieProbe::read(path);
        QVERIFY2(movie.ok, qPrintable(movie.error));
        const double wall = double(stopNs - shownNs) / 1e9;
        const double frame = 1.0 / m_fps;
        qInfo() << "the movie lasts" << movie.videoDuration << "s for a take of" << wall << "s";

        // The movie began no later than the dot turned red: its first frame still shows the surface.
        const QList<QByteArray> frames = MovieProbe::greyFrames(path, m_area.size());
        QVERIFY(!frames.isEmpty());
        const int surfaceGrey = qRound(0.299 * m_colour.red() + 0.587 * m_colour.green() + 0.114 * m_colour.blue());
        const int firstGrey = quint8(frames.first().at(m_area.height() / 2 * m_area.width() + m_area.width() / 2));
        QVERIFY2(std::abs(firstGrey - surfaceGrey) < 20,
            qPrintable(
                QStringLiteral("the first frame is %1 where the surface was %2").arg(firstGrey).arg(surfaceGrey)));
        // Nothing the user was shown recording is missing (within a frame)...
        QVERIFY2(movie.videoDuration >= wall - frame - 0.05,
            qPrintable(QStringLiteral("%1 s for a take of %2 s").arg(movie.videoDuration).arg(wall)));
        // ...and it holds little more: what the dot's way to the screen and the stop's way through
        // xdotool, the X server and the program's event loop add, each slow on a machine this busy.
        QVERIFY2(movie.videoDuration <= wall + frame + 1.0,
            qPrintable(QStringLiteral("%1 s for a take of %2 s").arg(movie.videoDuration).arg(wall)));
    }
};

QTEST_MAIN(TakeLengthDesktopTest)
#include "tst_takelength_desktop.moc"
