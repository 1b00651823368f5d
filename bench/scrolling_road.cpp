// The scrolling capture's whole road, driven from outside as a user drives it: the real program's hot
// key, a drag over a 1920 x 1080 window whose page really scrolls, Auto Scroll switched on in the
// panel, the program's own wheel steps down to the end of the page, Done, and the tall image in the
// library. Measured:
//  - frames stitched per second during Auto Scroll (one grab and one stitch follow every wheel step;
//    the steps are timed here, where the wheel lands), whole steps;
//  - the floor of a step, which no road can go under: the controller's fixed settle after the wheel
//    step, then one grab of the same region through the same capture service (the stitch of a frame
//    runs beside the next step's settle); the grab and one stitch step of the same size are timed
//    alone in a loop in this process on the same display while the program idles, before every road
//    and once after the last; also the same handed between threads as the controller hands them;
//  - the longest time the program's GUI thread is kept from its events during the run (its own stall
//    probe), beside the same probe on this process's idle event loop as the control, and less the
//    time the host took away the processor the program's thread was on at the same moments (the
//    machine's share, seen by a thread held on each processor that only sleeps);
//  - whether every stored image is the page pixel for pixel.
//
// The region must fit with the panel beside it (as in use; a panel over the region would be taken off
// the screen for every grab), so the screen is larger than the region (make bench gives it 3840 x 2160):
//   FW_SCREEN=2560x1440x24 Tests/harness/run-desktop build/release/bin/bench_scrolling_road [--rounds N]
//       [--same-program]

#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Scrolling/ScrollingCapture.h"
#include "Framewright/Scrolling/ScrollingGeometry.h"
#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"
#include "Support/ScrollPageWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using namespace ProgramDriver;

namespace {

constexpr quint32 ctrlAltSuper = ModifierKeys::stored(Modifier::ctrl | Modifier::alt | Modifier::super);
constexpr int regionWidth = 1920;
constexpr int regionHeight = 1080;
constexpr int headerHeight = 64;
constexpr int footerHeight = 40;
constexpr int viewportHeight = regionHeight - headerHeight - footerHeight;
constexpr int pageHeight = 12000;
constexpr int floorSteps = 30;
constexpr int defaultRounds = 3;
// Wheel events of one step arrive together; steps are the controller's settle apart.
constexpr qint64 stepGapNs = 150'000'000;
const QPoint regionAt(40, 80);
const QString panelTitle = QStringLiteral("Lumatrope Scrolling Capture");

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// The control for the program's stall probe: the same probe on this process's own event loop, which
// has next to nothing to do while the program scrolls. Stalls seen by both at once are the machine's
// (other work holding the processors), not the program's.
class Heartbeat : public QObject
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = monotonicNs();
            if (now - m_last - 2'000'000 >= 4'000'000)
                m_stalls.append({ m_last, now - m_last });
            m_last = now;
        });
        m_last = monotonicNs();
        m_timer.start();
    }
    const QList<Stall> &stalls() const { return m_stalls; }

private:
    QTimer m_timer;
    qint64 m_last = 0;
    QList<Stall> m_stalls;
};

// The machine's own control: a thread on each processor, held there, that does nothing but wake
// every 2 ms. The event-loop control above also paints the page as it scrolls and waits on the X
// server as the program does; these touch nothing. A virtual processor that the host takes away
// for a while wakes its control late by as much, and a thread that was running on it (the
// program's, say) lost the same time. Other threads of the guest do not hold a control up: a
// thread that has slept wins the processor back as it wakes.
class MachineHeartbeat
{
public:
    MachineHeartbeat()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed))
                m_threads.emplace_back([this, cpu] { run(cpu); });
        }
    }
    ~MachineHeartbeat()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    // Safe once the threads are stopped, or for stalls that ended before the call.
    QHash<int, QList<Stall>> stalls()
    {
        const std::lock_guard guard(m_lock);
        return m_stalls;
    }

private:
    void run(int cpu)
    {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(cpu, &only);
        if (pthread_setaffinity_np(pthread_self(), sizeof(only), &only) != 0)
            return;
        timespec next {};
        clock_gettime(CLOCK_MONOTONIC, &next);
        qint64 last = monotonicNs();
        while (!m_stop) {
            next.tv_nsec += 2'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            const qint64 now = monotonicNs();
            if (now - last >= 6'000'000) {
                const std::lock_guard guard(m_lock);
                m_stalls[cpu].append({ last, now - last });
            }
            last = now;
            // After a long stall the missed ticks are not made up in a burst.
            if (now > qint64(next.tv_sec) * 1'000'000'000 + next.tv_nsec + 2'000'000) {
                next.tv_sec = time_t(now / 1'000'000'000);
                next.tv_nsec = long(now % 1'000'000'000);
            }
        }
    }

    std::atomic_bool m_stop = false;
    std::mutex m_lock;
    QHash<int, QList<Stall>> m_stalls;
    std::vector<std::thread> m_threads;
};

// Which processor the program's GUI thread is on, looked up every millisecond (the kernel's
// "processor" field of the thread's stat). A thread that stands still because its processor was
// taken away stays where it was, so the place just before a stall names the processor it waited for.
class ProgramPlaces
{
public:
    struct Place
    {
        qint64 ns = 0;
        int cpu = -1;
    };

    ProgramPlaces() : m_thread([this] { run(); }) { }
    ~ProgramPlaces()
    {
        m_stop = true;
        m_thread.join();
    }
    // The GUI thread of a program is the one whose id is the process's.
    void follow(qint64 pid) { m_pid = pid; }
    // The processors the thread was seen on from one moment to another: where it was at the first,
    // and wherever it went until the second.
    QSet<int> cpusDuring(qint64 fromNs, qint64 toNs)
    {
        const std::lock_guard guard(m_lock);
        auto at = std::upper_bound(
            m_places.begin(), m_places.end(), fromNs, [](qint64 ns, const Place &place) { return ns < place.ns; });
        if (at != m_places.begin())
            --at;
        QSet<int> cpus;
        for (; at != m_places.end() && at->ns <= toNs; ++at) {
            if (at->cpu >= 0)
                cpus.insert(at->cpu);
        }
        return cpus;
    }

private:
    static int processorOf(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        // The command may hold spaces and parentheses; the fields after its last ')' start at the third.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            return -1;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        constexpr int processorField = 39;
        return fields.size() > processorField - 3 ? fields.at(processorField - 3).toInt() : -1;
    }

    void run()
    {
        int last = -2;
        while (!m_stop) {
            const qint64 pid = m_pid;
            const int cpu = pid > 0 ? processorOf(pid) : -1;
            if (cpu != last) {
                const std::lock_guard guard(m_lock);
                m_places.push_back({ monotonicNs(), cpu });
                last = cpu;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<qint64> m_pid = 0;
    std::atomic_bool m_stop = false;
    std::mutex m_lock;
    std::vector<Place> m_places;
    std::thread m_thread;
};

// Where in the window its longest stall began, in ms after `fromNs` (none: -1).
double longestStallAtMs(const QList<Stall> &stalls, qint64 fromNs, qint64 toNs)
{
    qint64 longest = 0;
    double at = -1;
    for (const Stall &stall : stalls) {
        if (stall.startNs + stall.lengthNs >= fromNs && stall.startNs <= toNs && stall.lengthNs > longest) {
            longest = stall.lengthNs;
            at = double(stall.startNs - fromNs) / 1e6;
        }
    }
    return at;
}

// How much of the stall the machine control also lost: the time both stood still at once.
qint64 sharedNs(const Stall &stall, const QList<Stall> &control)
{
    qint64 shared = 0;
    for (const Stall &other : control) {
        const qint64 from = std::max(stall.startNs, other.startNs);
        const qint64 to = std::min(stall.startNs + stall.lengthNs, other.startNs + other.lengthNs);
        shared += std::max<qint64>(0, to - from);
    }
    return shared;
}

// The program's longest stall in the window less what the control of its processor lost at the same
// moments. A thread that moved during the stall counts the processor that lost the most of those it
// was seen on; the place is looked up every millisecond, not followed.
double longestOwnStallMs(const QList<Stall> &stalls, const QHash<int, QList<Stall>> &machine, ProgramPlaces &places,
    qint64 fromNs, qint64 toNs)
{
    qint64 longest = 0;
    for (const Stall &stall : stalls) {
        if (stall.startNs + stall.lengthNs >= fromNs && stall.startNs <= toNs) {
            qint64 lost = 0;
            for (const int cpu : places.cpusDuring(stall.startNs, stall.startNs + stall.lengthNs))
                lost = std::max(lost, sharedNs(stall, machine.value(cpu)));
            longest = std::max(longest, stall.lengthNs - lost);
        }
    }
    return double(longest) / 1e6;
}

int stallsOver(const QList<Stall> &stalls, qint64 fromNs, qint64 toNs, qint64 limitNs)
{
    return int(std::count_if(stalls.begin(), stalls.end(), [&](const Stall &stall) {
        return stall.startNs + stall.lengthNs >= fromNs && stall.startNs <= toNs && stall.lengthNs > limitNs;
    }));
}

// Waits on the event loop alone: QTest's waits sleep between their looks, which would delay this
// process's view of the wheel steps and its heartbeat by up to 10 ms.
bool waitLive(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(2);
    QElapsedTimer waited;
    waited.start();
    bool reached = false;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        reached = done();
        if (reached || waited.elapsed() > timeoutMs)
            loop.quit();
    });
    look.start();
    loop.exec();
    return reached;
}

struct Floor
{
    std::vector<double> grabMs;
    std::vector<double> stitchMs;
    std::vector<double> totalMs;
    // The same two steps handed between threads as the controller hands them: the grab's future
    // continued on this thread, the stitch on a pool of its own, its end continued here again.
    std::vector<double> threadedMs;

    void add(const Floor &other)
    {
        threadedMs.insert(threadedMs.end(), other.threadedMs.begin(), other.threadedMs.end());
        grabMs.insert(grabMs.end(), other.grabMs.begin(), other.grabMs.end());
        stitchMs.insert(stitchMs.end(), other.stitchMs.begin(), other.stitchMs.end());
        totalMs.insert(totalMs.end(), other.totalMs.begin(), other.totalMs.end());
    }
};

// Grab plus one stitch step, the page moved by `step` rows between rounds (the move and its repaint
// are not timed).
void measureFloor(
    ScrollPageWindow &window, CaptureService &service, const CaptureRegion &region, int step, Floor &floor)
{
    window.bar()->setValue(0);
    QTest::qWait(100);
    ScrollCaptureSession session = ScrollingCapture::freshSession();
    QFuture<CaptureResult<QImage>> first = service.capture(region, false, {}, false);
    if (!first.result().ok())
        return;
    session.ingest(first.result().value());
    for (int i = 0; i < floorSteps && window.bar()->value() < window.bar()->maximum(); ++i) {
        window.bar()->setValue(window.bar()->value() + step);
        QTest::qWait(60);
        QElapsedTimer timer;
        timer.start();
        QFuture<CaptureResult<QImage>> frame = service.capture(region, false, {}, false);
        const CaptureResult<QImage> result = frame.result();
        const double grabbed = double(timer.nsecsElapsed()) / 1e6;
        if (!result.ok())
            return;
        try {
            session.ingest(result.value());
        } catch (const ScrollMatcherException &) {
            std::printf("  (floor: a frame did not line up)\n");
            return;
        }
        const double total = double(timer.nsecsElapsed()) / 1e6;
        floor.grabMs.push_back(grabbed);
        floor.stitchMs.push_back(total - grabbed);
        floor.totalMs.push_back(total);
    }

    window.bar()->setValue(0);
    QTest::qWait(100);
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    session = ScrollingCapture::freshSession();
    QFuture<CaptureResult<QImage>> start = service.capture(region, false, {}, false);
    if (!start.result().ok())
        return;
    session.ingest(start.result().value());
    for (int i = 0; i < floorSteps && window.bar()->value() < window.bar()->maximum(); ++i) {
        window.bar()->setValue(window.bar()->value() + step);
        QTest::qWait(60);
        QEventLoop loop;
        bool stitched = false;
        QElapsedTimer timer;
        timer.start();
        service.capture(region, false, {}, false).then(&window, [&](const CaptureResult<QImage> &result) {
            if (!result.ok()) {
                loop.quit();
                return;
            }
            QtConcurrent::run(&pool, [copy = session, image = result.value()]() mutable {
                std::optional<ScrollCaptureSession> out;
                try {
                    copy.ingest(image);
                    out = std::move(copy);
                } catch (const ScrollMatcherException &) { }
                return out;
            }).then(&window, [&](const std::optional<ScrollCaptureSession> &next) {
                if (next) {
                    session = *next;
                    stitched = true;
                }
                loop.quit();
            });
        });
        loop.exec();
        if (!stitched)
            return;
        floor.threadedMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
}

struct WheelArrival
{
    qint64 ns;
    int value;
};

// The steps: wheel arrivals grouped, each step's first arrival and the value after its last.
std::vector<WheelArrival> steps(const std::vector<WheelArrival> &arrivals)
{
    std::vector<WheelArrival> grouped;
    for (const WheelArrival &arrival : arrivals) {
        if (grouped.empty() || arrival.ns - grouped.back().ns > stepGapNs)
            grouped.push_back(arrival);
        else
            grouped.back().value = arrival.value;
    }
    return grouped;
}

std::optional<QRect> panelPlate(qint64 pid)
{
    const QStringList panels = windowsTitled(pid, panelTitle);
    if (panels.size() != 1)
        return std::nullopt;
    const std::optional<QRect> frame = windowGeometry(panels.first());
    if (!frame)
        return std::nullopt;
    return frame->marginsRemoved(GlassBackground::shadowMargins(FloatingWindowHints::compositorRunning()));
}

bool click(const QPoint &at)
{
    return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
        QStringLiteral("click"), QStringLiteral("1") });
}

struct Road
{
    QString failure;
    std::vector<WheelArrival> steps;
    qint64 sessionFrom = 0;
    qint64 endReached = 0;
    qint64 doneAt = 0;
    qint64 sessionTo = 0;
    QSize stored;
    // Empty when the stored image is the page pixel for pixel.
    QString difference;
    double floorMs = -1; // the floor's grab and stitch measured just before
    double floorGrabMs = -1; // its grab alone
};

// One scrolling capture as a user makes it, from the hot key to the record in the library; the wheel
// steps are read from `arrivals`, which the page's scroll bar fills.
Road driveRoad(
    ScrollPageWindow &window, QProcess &program, XcbScreenGrabber &grabber, const std::vector<WheelArrival> &arrivals)
{
    Road road;
    const QRect frame(regionAt, window.size());
    const auto overlayShown = [&] {
        const GrabResult grab = grabber.grabArea(QRect(frame.topLeft() + QPoint(5, 5), QSize(1, 1)), false);
        return grab.ok() && grab.image.pixel(0, 0) != window.header.pixel(5, 5);
    };
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("2300"), QStringLiteral("1300") });
    if (!pressUntil(QStringLiteral("ctrl+alt+super+s"), overlayShown)
        || !QTest::qWaitFor([] { return !keyboardIsFree(); }, 5000)) {
        road.failure = QStringLiteral("no selection overlay");
        return road;
    }
    const QPoint end = frame.topLeft() + QPoint(frame.width(), frame.height());
    // The drag runs while this process keeps painting its page.
    QProcess drag;
    drag.start(QStringLiteral("xdotool"),
        { "mousemove", QString::number(frame.x()), QString::number(frame.y()), "mousedown", "1", "mousemove",
            QString::number(frame.center().x()), QString::number(frame.center().y()), "mousemove",
            QString::number(end.x()), QString::number(end.y()), "mouseup", "1", "key", "Return" });
    if (!QTest::qWaitFor([&drag] { return drag.state() == QProcess::NotRunning; }, 10000) || drag.exitCode() != 0) {
        road.failure = QStringLiteral("the drag did not run");
        return road;
    }
    road.sessionFrom = monotonicNs();
    const qint64 pid = program.processId();
    if (!QTest::qWaitFor([pid] { return panelPlate(pid).has_value(); }, 10000)) {
        road.failure = QStringLiteral("no scrolling panel");
        return road;
    }

    // Auto Scroll, clicked until the page starts to move (it is off until the first frame is stitched).
    QScrollBar *bar = window.bar();
    std::optional<QRect> standing;
    const bool started = QTest::qWaitFor(
        [&] {
            // The panel grows downward as its read-outs appear; it is clicked where it stands still.
            const std::optional<QRect> now = panelPlate(pid);
            const bool still = now && now == standing;
            standing = now;
            if (!still)
                return false;
            const QPoint autoScroll(now->right() - 16 - 19, now->bottom() - 16 - 28 - 6 - 8 - 11);
            return click(autoScroll) && QTest::qWaitFor([bar] { return bar->value() > 0; }, 6000);
        },
        40000);
    if (!started) {
        road.failure = QStringLiteral("Auto Scroll did not start");
        return road;
    }
    if (!waitLive([bar] { return bar->value() == bar->maximum(); }, 180000)) {
        road.failure = QStringLiteral("the page was not scrolled to its end");
        return road;
    }
    road.endReached = monotonicNs();
    road.steps = steps(arrivals);
    // Done, once Auto Scroll has found the end (its last steps move nothing).
    waitLive([] { return false; }, 3000);
    const qsizetype before = records().size();
    road.doneAt = monotonicNs();
    bool clicked = false;
    const bool recorded = QTest::qWaitFor(
        [&] {
            if (!clicked) {
                // Done, the bottom-right button; the window list is read again where a reading fails.
                const std::optional<QRect> last = panelPlate(pid);
                clicked = last && click(QPoint(last->right() - 16 - 14, last->bottom() - 16 - 14));
            }
            return records().size() > before;
        },
        60000);
    if (!recorded) {
        road.failure = QStringLiteral("Done gave no capture");
        return road;
    }
    road.sessionTo = monotonicNs();
    if (!QTest::qWaitFor([pid] { return windowsTitled(pid, panelTitle).isEmpty(); }, 10000)) {
        road.failure = QStringLiteral("the panel stayed after Done");
        return road;
    }
    QList<LibraryItem> items = records();
    // The newest record is this road's.
    std::sort(items.begin(), items.end(),
        [](const LibraryItem &a, const LibraryItem &b) { return a.createdAt < b.createdAt; });
    const QImage stored = QImage(LibraryHistoryStore(libraryRoot()).filePath(items.constLast()));
    road.stored = stored.size();
    if (!samePixels(stored, window.expected(), &road.difference) && road.difference.isEmpty())
        road.difference = QStringLiteral("differs");
    return road;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<double> loads { loadAverage() };
    // --rounds N: how many roads (each about 25 s); --same-program: one program for all of them.
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt >= 0 ? std::max(1, arguments.value(roundsAt + 1).toInt()) : defaultRounds;
    const bool sameProgram = arguments.contains(QStringLiteral("--same-program"));

    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    if (available.width() < regionAt.x() + regionWidth + 400 || available.height() < regionAt.y() + regionHeight) {
        std::printf("The screen is too small for a %d x %d region with the panel beside it; run with\n"
                    "FW_SCREEN=2560x1440x24.\n",
            regionWidth, regionHeight);
        return 2;
    }
    auto grabber = XcbScreenGrabber::create();
    if (!grabber) {
        std::printf("No X server.\n");
        return 1;
    }

    ScrollPageWindow window({ regionWidth, headerHeight, viewportHeight, footerHeight, pageHeight });
    window.move(regionAt);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)
        || !QTest::qWaitFor(
            [&] {
                const GrabResult grab = grabber->grabArea(QRect(regionAt, QSize(regionWidth, headerHeight)), false);
                return grab.ok() && grab.image.convertToFormat(QImage::Format_RGB32) == window.header;
            },
            10000)) {
        std::printf("The page did not come on screen.\n");
        return 1;
    }

    const QList<ScreenDescription> displays = ScreenList::current();
    if (displays.isEmpty()) {
        std::printf("No display.\n");
        return 1;
    }
    const ScreenDescription &display = displays.first();
    const CaptureRegion region(
        display.displayID, QRectF(QPointF(regionAt - display.geometry.topLeft()), QSizeF(regionWidth, regionHeight)));
    CaptureService service(CaptureService::platformEnvironment(CapturePlatform::session()));

    // The floor's step: what the controller's steps move this page once it has learnt a notch.
    const int pixelsPerNotch = QApplication::wheelScrollLines() * window.bar()->singleStep();
    const int floorStep = ScrollingGeometry::wheelNotches(regionHeight, qreal(pixelsPerNotch)) * pixelsPerNotch;
    Floor floor;

    QTemporaryDir scratch;
    const QString probe = scratch.filePath(QStringLiteral("stalls.txt"));
    if (!setShortcut(QStringLiteral("scrolling"), int(KeyCode::s), ctrlAltSuper)) {
        std::printf("Could not set the hot key.\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FRAMEWRIGHT_STALL_PROBE"), probe);
    std::vector<WheelArrival> arrivals;
    QObject::connect(window.bar(), &QScrollBar::valueChanged, &window, [&arrivals](int value) {
        arrivals.push_back({ monotonicNs(), value });
    });

    // Rounds of the floor and the road in turn, so that both meet the shared machine's moods alike.
    // Every road has a program of its own: a program that kept the last road's capture would be
    // reading its text in the background meanwhile (--same-program shows that case). The floor is
    // taken while the program idles.
    std::vector<Road> roads;
    const Heartbeat heartbeat;
    MachineHeartbeat machine;
    ProgramPlaces places;
    QProcess program;
    program.setProcessEnvironment(environment);
    for (int round = 0; round < rounds; ++round) {
        if (program.state() == QProcess::NotRunning) {
            if (!startProgram(program)) {
                std::printf("The program did not start.\n");
                return 1;
            }
            places.follow(program.processId());
            // Past its warm-up grabs.
            QTest::qWait(3000);
        }
        Floor before;
        measureFloor(window, service, region, floorStep, before);
        floor.add(before);
        loads.push_back(loadAverage());
        window.bar()->setValue(0);
        QTest::qWait(100);
        arrivals.clear();
        Road road = driveRoad(window, program, *grabber, arrivals);
        road.floorMs = median(before.totalMs);
        road.floorGrabMs = median(before.grabMs);
        loads.push_back(loadAverage());
        if (!road.failure.isEmpty()) {
            std::printf("Road %d stopped: %s.\n", round + 1, qPrintable(road.failure));
            endProgram(program);
            return 1;
        }
        roads.push_back(road);
        if (!sameProgram && !stopProgram(program))
            endProgram(program);
    }
    if (program.state() != QProcess::NotRunning && !stopProgram(program))
        endProgram(program);
    measureFloor(window, service, region, floorStep, floor);
    loads.push_back(loadAverage());

    // One stitched frame follows every step.
    const QList<Stall> all = stalls(probe);
    const QHash<int, QList<Stall>> lost = machine.stalls();
    std::vector<double> intervals;
    std::vector<double> shifts;
    std::vector<double> rawRates;
    double openingStall = 0, runStall = 0, lastStepsStall = 0, doneStall = 0, controlStall = 0;
    double ownOpening = 0, ownRun = 0, ownLastSteps = 0, ownDone = 0;
    int runStallsOver16 = 0, controlOver16 = 0;
    size_t stepCount = 0;
    QStringList perRoad;
    for (const Road &road : roads) {
        const std::vector<WheelArrival> &steps = road.steps;
        stepCount += steps.size();
        std::vector<double> own;
        for (size_t i = 1; i < steps.size(); ++i) {
            own.push_back(double(steps[i].ns - steps[i - 1].ns) / 1e6);
            shifts.push_back(double(steps[i].value - steps[i - 1].value));
        }
        intervals.insert(intervals.end(), own.begin(), own.end());
        const double rate
            = steps.size() > 1 ? double(steps.size() - 1) / (double(steps.back().ns - steps.front().ns) / 1e9) : 0;
        rawRates.push_back(rate);
        const qint64 firstStep = steps.front().ns;
        const double stall = longestStallMs(all, firstStep, road.endReached);
        const int over = stallsOver(all, firstStep, road.endReached, 16'000'000);
        const double control = longestStallMs(heartbeat.stalls(), firstStep, road.endReached);
        const int controlOver = stallsOver(heartbeat.stalls(), firstStep, road.endReached, 16'000'000);
        openingStall = std::max(openingStall, longestStallMs(all, road.sessionFrom, firstStep));
        runStall = std::max(runStall, stall);
        lastStepsStall = std::max(lastStepsStall, longestStallMs(all, road.endReached, road.doneAt));
        doneStall = std::max(doneStall, longestStallMs(all, road.doneAt, road.sessionTo));
        ownOpening = std::max(ownOpening, longestOwnStallMs(all, lost, places, road.sessionFrom, firstStep));
        ownRun = std::max(ownRun, longestOwnStallMs(all, lost, places, firstStep, road.endReached));
        ownLastSteps = std::max(ownLastSteps, longestOwnStallMs(all, lost, places, road.endReached, road.doneAt));
        ownDone = std::max(ownDone, longestOwnStallMs(all, lost, places, road.doneAt, road.sessionTo));
        controlStall = std::max(controlStall, control);
        runStallsOver16 += over;
        controlOver16 += controlOver;
        // The floor of a step: the controller's settle, which every step waits, then a grab.
        const double stepFloor = ScrollingCapture::Options {}.settleMs + road.floorGrabMs;
        perRoad << QString::asprintf("  road: %zu steps, step median %.1f ms (%.2f frames/s); the floor just before "
                                     "%.1f ms (settle and %.1f ms of grab): %.0f %%",
            steps.size(), median(own), rate, stepFloor, road.floorGrabMs,
            median(own) > 0 ? 100.0 * stepFloor / median(own) : 0);
        perRoad << QString::asprintf("        longest GUI stall %.1f ms (%d over 16 ms); this process's at the same "
                                     "moments %.1f ms (%d)",
            stall, over, control, controlOver);
        perRoad << QString::asprintf(
            "        opening %.0f ms long: longest GUI stall %.1f ms, %.0f ms after the selection's "
            "end; Done to the record %.1f ms, %.0f ms after Done",
            double(firstStep - road.sessionFrom) / 1e6, longestStallMs(all, road.sessionFrom, firstStep),
            longestStallAtMs(all, road.sessionFrom, firstStep), longestStallMs(all, road.doneAt, road.sessionTo),
            longestStallAtMs(all, road.doneAt, road.sessionTo));
    }

    const int settle = ScrollingCapture::Options {}.settleMs;
    const double floorMs = median(floor.totalMs);
    // No step can be quicker than its settle and then its grab, one after the other: the floor. The stitch
    // is no part of it, for the road stitches a frame beside the next step's settle.
    const double stepFloorMs = settle + median(floor.grabMs);
    const double floorFps = floorMs > 0 ? 1000.0 / stepFloorMs : 0;
    const double rawFps = median(rawRates);
    const double stepMs = median(intervals);
    const double rawRatio = floorFps > 0 ? rawFps / floorFps : 0;
    const double highestLoad = *std::max_element(loads.begin(), loads.end());

    std::printf("Scrolling capture road: %d x %d region, page of %d rows, the real program driven from outside\n",
        regionWidth, regionHeight, pageHeight);
    std::printf("(%u hardware threads; %d rounds of floor then road, then the floor once more; %s)\n",
        std::thread::hardware_concurrency(), rounds,
        sameProgram ? "one program for every road" : "a fresh program for every road");
    std::printf("load average (1 min) at start %.2f, after each floor and road:", loads.front());
    for (size_t i = 1; i < loads.size(); ++i)
        std::printf(" %.2f", loads[i]);
    std::printf("\n");
    std::printf("\nFloor of a step: the controller's settle of %d ms, then a CaptureService grab of the region, in\n"
                "this process; the stitch of %d rows beside it runs while the next step settles\n",
        settle, floorStep);
    std::printf("  rounds %zu   grab median %.1f ms   stitch median %.1f ms   together median %.1f ms (p90 %.1f)\n"
                "  a step's floor %.1f ms = %.2f frames/s\n",
        floor.totalMs.size(), median(floor.grabMs), median(floor.stitchMs), floorMs, percentile(floor.totalMs, 0.9),
        stepFloorMs, floorFps);
    std::printf("  the same handed between threads as the controller does: median %.1f ms (quickest tenth %.1f)\n",
        median(floor.threadedMs), percentile(floor.threadedMs, 0.1));
    std::printf("\nAuto Scroll down to the end of the page, %zu roads: %zu steps, median shift %.0f rows\n",
        roads.size(), stepCount, median(shifts));
    std::printf("  step to step median %.1f ms (p90 %.1f), of which the controller's settle %d ms\n", stepMs,
        percentile(intervals, 0.9), settle);
    for (const QString &line : perRoad)
        std::printf("%s\n", qPrintable(line));
    bool allExact = true;
    for (const Road &road : roads) {
        allExact = allExact && road.difference.isEmpty();
        if (!road.difference.isEmpty())
            std::printf("  stored image %d x %d, NOT the page pixel for pixel: %s\n", road.stored.width(),
                road.stored.height(), qPrintable(road.difference));
        else
            std::printf(
                "  stored image %d x %d, the page pixel for pixel\n", road.stored.width(), road.stored.height());
    }
    std::printf("\n%-46s %10s %10s  %s\n", "frames stitched per second", "frames/s", "of floor",
        "target: at least 80 % of the floor");
    std::printf("%-46s %10.2f %9.0f %%  %s\n", "whole steps, median of the roads", rawFps, rawRatio * 100,
        rawRatio >= 0.8 ? "met" : "NOT met");
    // Other work on the machine only ever lengthens a step, so the quickest tenth of each side is the
    // nearest this machine comes to an idle one.
    const double quickStepFloorMs = settle + percentile(floor.grabMs, 0.1);
    const double quickStepMs = percentile(intervals, 0.1);
    const double quickRatio = quickStepMs > 0 ? quickStepFloorMs / quickStepMs : 0;
    std::printf("%-46s %10.2f %9.0f %%  %s\n", "whole steps, quickest tenth of each side",
        quickStepMs > 0 ? 1000.0 / quickStepMs : 0, quickRatio * 100, quickRatio >= 0.8 ? "met" : "NOT met");
    std::printf("  (quickest tenth: a step's floor %.1f ms, a step %.1f ms)\n", quickStepFloorMs, quickStepMs);
    std::printf("Both sides carry the settle: the road waits it on every step and so does its floor, which no road\n"
                "can go under. A step is timed where its wheel events land, a little after it began.\n");
    std::printf("\nLongest GUI-thread stall of the program (its stall probe)      target: never over 16 ms\n");
    std::printf("%-46s %10.1f ms  %s (%d stalls over 16 ms in %zu steps)\n", "while Auto Scroll runs to the page end",
        runStall, runStall <= 16 ? "met" : "NOT met", runStallsOver16, stepCount);
    std::printf("%-46s %10.1f ms  (%d over 16 ms; the control: this process's idle event loop)\n",
        "  the same moments in this process", controlStall, controlOver16);
    int machineOver16 = 0;
    for (const QList<Stall> &processor : lost)
        machineOver16 += int(std::count_if(
            processor.begin(), processor.end(), [](const Stall &stall) { return stall.lengthNs > 16'000'000; }));
    std::printf("%-46s %10d\n", "  processors taken away for over 16 ms", machineOver16);
    std::printf("%-46s %10.1f ms  %s\n", "selection's end to the first step", openingStall,
        openingStall <= 16 ? "met" : "NOT met");
    std::printf("%-46s %10.1f ms  %s\n", "Auto Scroll's last steps (nothing moves)", lastStepsStall,
        lastStepsStall <= 16 ? "met" : "NOT met");
    std::printf("%-46s %10.1f ms  %s\n", "Done to the library record", doneStall, doneStall <= 16 ? "met" : "NOT met");
    const auto verdict = [](double ms) { return ms <= 16 ? "met" : "NOT met"; };
    std::printf("\nThe same less the time the machine took the program's processor away at the same moments\n"
                "(a thread held on that processor that only wakes every 2 ms, and was late by as much): what\n"
                "the program's own work held\n");
    std::printf("%-46s %10.1f ms  %s\n", "while Auto Scroll runs to the page end", ownRun, verdict(ownRun));
    std::printf("%-46s %10.1f ms  %s\n", "selection's end to the first step", ownOpening, verdict(ownOpening));
    std::printf(
        "%-46s %10.1f ms  %s\n", "Auto Scroll's last steps (nothing moves)", ownLastSteps, verdict(ownLastSteps));
    std::printf("%-46s %10.1f ms  %s\n", "Done to the library record", ownDone, verdict(ownDone));
    if (highestLoad > 2)
        std::printf("\nPARTIAL: the machine's load reached %.2f while measuring; both the floor and the road\n"
                    "shared the processors with other work.\n",
            highestLoad);
    return allExact ? 0 : 1;
}
