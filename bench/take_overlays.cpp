// What a take's overlays cost, for the whole program as a user runs it: 10-second takes of a
// 1920 × 1080 area at 30 frames a second over a window that counts its frames in black and white
// blocks, each take a fresh program on the same profile but for the row's switches.
//  - Click rings, keystrokes and the camera bubble on (the camera is the generated picture the
//    desktop tests feed through the camera's own path), beside all three off, with the same clicks
//    and keys from xdotool in both: the program's CPU over the take, and the frames captured on time.
//  - Overlays off while pen strokes are dragged over the area with Draw on Screen on, beside the take
//    without drawing: the frames lost to drawing.
// Every distinct frame number in the movie's first ten seconds is a frame grabbed on time (a late grab
// filled with a repeat is not). The rows take turns, round after round, and each take is set beside
// the take without overlays of its own round, as the machine's load drifts; the medians of the rounds
// are reported.
//
// Runs inside the desktop harness, on a screen larger than the area so that the pill and the drawing
// tools stay out of it, with a compositor as most desktops have:
//   FW_SCREEN=2560x1440x24 FW_COMPOSITOR=1 Tests/harness/run-desktop build/release/bin/bench_take_overlays

#include "FrameCounter.h"
#include "Framewright/Recording/CameraCatalogue.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/RecordingSettings.h"
#include "Measure.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Support/MovieProbe.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace ProgramDriver;

namespace {

constexpr int takeSeconds = 10;
constexpr int fps = 30;
constexpr int rounds = 5;
constexpr int gridSlots = takeSeconds * fps;
// A take without overlays loses a frame or two at random even on a quiet machine: 1 % of the frames.
constexpr double frameTolerance = gridSlots / 100.0;
const QRect area(0, 0, 1920, 1080);
const QRect counterBlocks = FrameCounter::blocks();
// The picture the desktop tests put in place of a camera, through lavfi.
constexpr char generatedCamera[] = "testsrc2=size=320x240:rate=30";
// A machine busier than this shares its cores with the takes: their figures are partial.
constexpr double quietLoad = 2.0;

struct Row
{
    const char *name;
    bool ringsAndKeys; // click rings and keystrokes
    bool camera; // the camera bubble
    bool drawing; // pen strokes with Draw on Screen on, instead of the clicks and keys
};

struct Take
{
    double load = -1;
    double cpuSeconds = -1;
    int onTime = -1; // distinct frame numbers in the first ten seconds
    int frames = 0; // frames in the first ten seconds
    QString failure; // why the take was not measured, or what of it is missing
    QMap<QString, double> threads; // CPU seconds over the take by thread name
};

// User and system time of each of the process's threads so far, by thread name: where a take's
// CPU went (the GUI thread, the grabber, the encoder's threads, the camera).
QMap<QString, double> threadSeconds(qint64 pid)
{
    QMap<QString, double> seconds;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (open < 0 || fields.size() < 13)
            continue;
        seconds[QString::fromUtf8(stat.mid(open + 1, close - open - 1))]
            += double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

bool configure(const Row &row)
{
    if (!quietRecordings())
        return false;
    using Key = RecordingSettings::Key;
    PreferencesStore preferences(PreferencesStore::standardFilePath());
    return preferences.set(QVariantMap {
        { Key::countdown, false },
        { Key::dimOutside, false },
        { Key::videoFPS, qint64(fps) },
        { Key::highlightClicks, row.ringsAndKeys },
        { Key::showKeystrokes, row.ringsAndKeys },
        { Key::keystrokeKeys, QStringLiteral("allKeys") },
        { Key::camera, row.camera },
        { Key::cameraSize, QStringLiteral("medium") },
    });
}

void waitUntil(const QElapsedTimer &clock, qint64 ms)
{
    QTest::qWait(int(std::max<qint64>(0, ms - clock.elapsed())));
}

QString number(int value)
{
    return QString::number(value);
}

// Clicks inside the area, away from the counter, the key strip and the bubble, between shortcuts and
// plain letters.
void clickAndType(const QElapsedTimer &clock)
{
    const QList<std::pair<int, QStringList>> script {
        { 1000, { "mousemove", "1200", "400", "click", "1" } },
        { 2000, { "key", "ctrl+k" } },
        { 3000, { "mousemove", "700", "600", "click", "1" } },
        { 4000, { "key", "a", "b", "c" } },
        { 5000, { "mousemove", "1500", "700", "click", "1" } },
        { 6000, { "key", "ctrl+j" } },
        { 7000, { "mousemove", "900", "350", "click", "1" } },
        { 8000, { "key", "x", "y" } },
        { 9000, { "mousemove", "1300", "600", "click", "1" } },
    };
    for (const auto &[at, arguments] : script) {
        waitUntil(clock, at);
        xdotool(arguments);
    }
}

bool drawingHasFocus(qint64 pid)
{
    const QStringList windows = windowsNamed(pid, QStringLiteral("^Lumatrope Drawing$"));
    return !windows.isEmpty()
        && output(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") }).trimmed()
        == windows.first().toLatin1();
}

// Draw on Screen by its hot key, then zigzag pen strokes across the middle of the area, a move every
// 20 ms as a hand makes them, until a second before the take ends. Whether drawing came on.
bool drawStrokes(qint64 pid, const QElapsedTimer &clock)
{
    waitUntil(clock, 500);
    if (!xdotool({ "key", "ctrl+alt+super+d" }) || !QTest::qWaitFor([pid] { return drawingHasFocus(pid); }, 3000))
        return false;
    for (int stroke = 0; clock.elapsed() < (takeSeconds - 1) * 1000; ++stroke) {
        const int y = 350 + (stroke % 6) * 90;
        QStringList arguments { "mousemove", "400", number(y), "mousedown", "1" };
        for (int step = 1; step <= 40; ++step)
            arguments << "mousemove" << number(400 + step * 30) << number(y + (step % 2 ? 30 : -30)) << "sleep"
                      << "0.02";
        arguments << "mouseup"
                  << "1";
        xdotool(arguments);
    }
    return xdotool({ "key", "Escape" });
}

// The frame numbers in the movie's first ten seconds.
void countFrames(const QString &path, Take &take)
{
    const MovieProbe movie = MovieProbe::read(path);
    if (!movie.ok || movie.streams.isEmpty() || movie.videoTimes.isEmpty()) {
        take.failure = QStringLiteral("unreadable movie");
        return;
    }
    if (movie.streams.first().size != area.size())
        take.failure = QStringLiteral("movie of %1x%2")
                           .arg(movie.streams.first().size.width())
                           .arg(movie.streams.first().size.height());
    // Frames decode in presentation order; packets may be stored out of it.
    QList<double> times = movie.videoTimes;
    std::sort(times.begin(), times.end());
    const QList<QByteArray> frames = MovieProbe::greyFrames(path, counterBlocks);
    QSet<int> numbers;
    for (qsizetype i = 0; i < frames.size() && i < times.size() && times.at(i) - times.first() < takeSeconds; ++i) {
        const auto *pixels = reinterpret_cast<const uchar *>(frames.at(i).constData());
        numbers.insert(FrameCounter::read(pixels, counterBlocks.width()));
        ++take.frames;
    }
    take.onTime = int(numbers.size());
}

// One take through the Record Screen hot key, in a fresh program.
Take record(const Row &row)
{
    Take take;
    take.load = Measure::loadAverage();
    const auto failed = [&take](const char *why) {
        take.failure = QString::fromLatin1(why);
        return take;
    };
    if (!configure(row))
        return failed("preferences not written");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CameraCatalogue::testSourceVariable),
        QStringLiteral("lavfi:") + QString::fromLatin1(generatedCamera));
    program.setProcessEnvironment(environment);
    if (!startProgram(program))
        return failed("program did not start");
    const auto end = qScopeGuard([&program] { endProgram(program); });
    const qint64 pid = program.processId();
    const auto outlineShown
        = [pid] { return !windowsNamed(pid, QStringLiteral("^Lumatrope Recording Outline$")).isEmpty(); };
    closeLaunchLibraryWindow(pid);
    const int before = int(records().size());
    if (!openSelectionOverlay(pid, QStringLiteral("ctrl+alt+super+5")))
        return failed("no selection overlay");
    const QPoint last = area.topLeft() + QPoint(area.width(), area.height());
    xdotool({ "mousemove", number(area.x()), number(area.y()), "mousedown", "1", "mousemove", number(area.center().x()),
        number(area.center().y()), "mousemove", number(last.x()), number(last.y()), "mouseup", "1" });
    if (!xdotool({ "key", "Return" }) || !QTest::qWaitFor(outlineShown, 10000))
        return failed("the take did not start");

    QElapsedTimer clock;
    clock.start();
    const double cpuFrom = Measure::cpuSeconds(pid);
    const QMap<QString, double> threadsFrom = threadSeconds(pid);
    if (row.drawing && !drawStrokes(pid, clock))
        take.failure = QStringLiteral("drawing did not come on");
    if (!row.drawing)
        clickAndType(clock);
    if (row.camera && windowsNamed(pid, QStringLiteral("^Lumatrope Camera Bubble$")).isEmpty())
        take.failure = QStringLiteral("no camera bubble");
    waitUntil(clock, takeSeconds * 1000);
    take.cpuSeconds = Measure::cpuSeconds(pid) - cpuFrom;
    take.threads = threadSeconds(pid);
    for (auto thread = take.threads.begin(); thread != take.threads.end(); ++thread)
        thread.value() -= threadsFrom.value(thread.key());

    if (!pressUntil(
            QStringLiteral("ctrl+alt+super+5"), [&] { return !outlineShown(); }, 5))
        return failed("the take did not stop");
    if (!QTest::qWaitFor([before] { return records().size() > before; }, 30000))
        return failed("no movie in the library");
    const QString movie = LibraryHistoryStore(libraryRoot()).filePath(records().first());
    stopProgram(program);
    countFrames(movie, take);
    // The movies would only fill the harness's folder.
    QFile::remove(movie);
    return take;
}

// A row beside the takes without overlays of the same rounds: the machine's load drifts from round
// to round, and weighs on the two takes of one round alike.
struct Comparison
{
    double cpuWithout = -1;
    double cpuWith = -1;
    double cpuMore = 100; // per cent
    double framesWithout = -1;
    double framesWith = -1;
    double framesLost = gridSlots;
};

Comparison compare(const std::vector<Take> &without, const std::vector<Take> &with)
{
    std::vector<double> cpuWithout, cpuWith, cpuMore, framesWithout, framesWith, lost;
    for (size_t i = 0; i < std::min(without.size(), with.size()); ++i) {
        const Take &a = without[i];
        const Take &b = with[i];
        if (a.onTime < 0 || b.onTime < 0 || a.cpuSeconds <= 0)
            continue;
        cpuWithout.push_back(a.cpuSeconds);
        cpuWith.push_back(b.cpuSeconds);
        cpuMore.push_back((b.cpuSeconds / a.cpuSeconds - 1) * 100);
        framesWithout.push_back(a.onTime);
        framesWith.push_back(b.onTime);
        lost.push_back(a.onTime - b.onTime);
    }
    if (lost.empty())
        return {};
    return { Measure::median(cpuWithout), Measure::median(cpuWith), Measure::median(cpuMore),
        Measure::median(framesWithout), Measure::median(framesWith), Measure::median(lost) };
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char **argv)
{
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    QGuiApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--counter") {
        FrameCounter window(area, 10);
        window.show();
        return app.exec();
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (!screen.contains(area)) {
        std::puts("The screen is smaller than the 1920 x 1080 area (FW_SCREEN=2560x1440x24).");
        return 1;
    }
    // The counter paints in a process of its own, so that waiting on xdotool here never holds it back.
    QProcess counter;
    counter.setProcessChannelMode(QProcess::ForwardedChannels);
    counter.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--counter") });
    if (!counter.waitForStarted()
        || !QTest::qWaitFor([&] { return !visibleWindows(counter.processId()).isEmpty(); }, 10000)) {
        std::puts("The counting window did not show.");
        return 1;
    }
    const auto endCounter = qScopeGuard([&counter] {
        counter.terminate();
        counter.waitForFinished(5000);
    });

    const std::vector<Row> rows {
        { "overlays off", false, false, false },
        { "rings, keys, camera on", true, true, false },
        { "rings, keys on", true, false, false },
        { "drawing, overlays off", false, false, true },
    };
    std::printf("compositor: %s; screen %dx%d; %d rounds of %d s takes of a %dx%d area at %d fps\n",
        FloatingWindowHints::compositorRunning() ? "yes" : "no (overlays are shaped, translucent marks solid)",
        screen.width(), screen.height(), rounds, takeSeconds, area.width(), area.height(), fps);
    std::printf("%-5s %-24s %6s %8s %12s %8s  %s\n", "round", "row", "load", "cpu s", "on time", "frames", "");
    std::vector<std::vector<Take>> takes(rows.size());
    bool busy = false;
    for (int round = 1; round <= rounds; ++round) {
        for (size_t r = 0; r < rows.size(); ++r) {
            const Take take = record(rows[r]);
            busy = busy || take.load > quietLoad;
            std::printf("%-5d %-24s %6.2f %8.2f %8d/%-3d %8d  %s%s\n", round, rows[r].name, take.load, take.cpuSeconds,
                take.onTime, gridSlots, take.frames, take.load > quietLoad ? "partial (load) " : "",
                qPrintable(take.failure));
            QStringList threads;
            for (auto thread = take.threads.cbegin(); thread != take.threads.cend(); ++thread) {
                if (thread.value() >= 0.01)
                    threads << QStringLiteral("%1 %2").arg(thread.key()).arg(thread.value(), 0, 'f', 2);
            }
            if (!threads.isEmpty())
                std::printf("%-5s threads: %s\n", "", qPrintable(threads.join(QStringLiteral(", "))));
            std::fflush(stdout);
            takes[r].push_back(take);
        }
    }

    enum { without, all, ringsAndKeys, drawing };
    const Comparison withAll = compare(takes[without], takes[all]);
    const Comparison withRingsAndKeys = compare(takes[without], takes[ringsAndKeys]);
    const Comparison withDrawing = compare(takes[without], takes[drawing]);
    const double drawingLost
        = withDrawing.framesWithout > 0 ? withDrawing.framesLost / withDrawing.framesWithout * 100 : 100;
    std::vector<double> plain;
    for (const Take &take : takes[without]) {
        if (take.onTime >= 0)
            plain.push_back(take.onTime);
    }
    const double spread = plain.empty()
        ? 0
        : *std::max_element(plain.begin(), plain.end()) - *std::min_element(plain.begin(), plain.end());
    // What the generated camera picture costs by itself: the program generates it where a real
    // camera's frames would be read and decoded.
    const Measure::Run generated = Measure::run(QCoreApplication::applicationFilePath(),
        { QStringLiteral("ffmpeg"), QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QString::fromLatin1(generatedCamera), QStringLiteral("-t"),
            QString::number(takeSeconds), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-") });

    const auto line = [](const char *what, const QString &withoutFigure, const QString &withFigure,
                          const QString &change, const char *target, const char *met) {
        std::printf("%-40s %8s %8s %10s  %-22s %s\n", what, qPrintable(withoutFigure), qPrintable(withFigure),
            qPrintable(change), target, met);
    };
    const auto seconds = [](double value) { return QString::number(value, 'f', 2); };
    const auto count = [](double value) { return QString::number(value, 'f', 0); };
    const auto percent = [](double value) { return QStringLiteral("%1 %").arg(value, 0, 'f', 1); };
    const auto frames = [](double value) {
        return value < 0 ? QStringLiteral("%1 more").arg(-value) : QStringLiteral("%1 lost").arg(value);
    };
    std::printf("\nmedians of the rounds; the change is the median of each round's pair\n");
    std::printf("%-40s %8s %8s %10s  %-22s\n", "", "without", "with", "change", "target");
    line("CPU s of the take, rings+keys+camera", seconds(withAll.cpuWithout), seconds(withAll.cpuWith),
        percent(withAll.cpuMore), "at most 10 % more", verdict(withAll.cpuMore <= 10));
    line("frames on time, rings+keys+camera", count(withAll.framesWithout), count(withAll.framesWith),
        frames(withAll.framesLost), "the same, within 3", verdict(withAll.framesLost <= frameTolerance));
    line("frames on time, drawing", count(withDrawing.framesWithout), count(withDrawing.framesWith),
        percent(drawingLost), "at most 2 % lost", verdict(drawingLost <= 2));
    line("CPU s of the take, rings+keys only", seconds(withRingsAndKeys.cpuWithout), seconds(withRingsAndKeys.cpuWith),
        percent(withRingsAndKeys.cpuMore), "(reported)", "");
    line("frames on time, rings+keys only", count(withRingsAndKeys.framesWithout), count(withRingsAndKeys.framesWith),
        frames(withRingsAndKeys.framesLost), "(reported)", "");
    line("CPU s of the take, drawing", seconds(withDrawing.cpuWithout), seconds(withDrawing.cpuWith),
        percent(withDrawing.cpuMore), "(reported)", "");
    line("CPU s of the generated camera alone", QString(), seconds(generated.cpuSeconds), QString(),
        "(reported: ffmpeg)", "");
    // When the takes without overlays spread further than the tolerance, the load decides.
    std::printf("frames on time: the takes without overlays spread over %.0f frames%s\n", spread,
        spread > frameTolerance ? ", more than the tolerance: partial" : "");
    if (busy)
        std::printf("partial: the load average was above %.0f at the start of some takes; the machine was shared.\n",
            quietLoad);
    std::printf("partial: the camera is a generated picture (%s) read through the camera's own path; its\n"
                "making is in the program's CPU, where a real camera's reading and decoding would be.\n",
        generatedCamera);
    std::printf(
        "The takes without drawing all carry the same clicks and keys; the drawing takes only their strokes.\n");
    return 0;
}
