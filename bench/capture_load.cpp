// The capture roads a user waits for, whole, beside the peers' whole processes on the same screen, with
// the machine idle and with it busy as a user's compile makes it (a spinning process on every core but
// one, started and stopped here):
//  - the full-screen hot key to the PNG in the library, and to a paste of the picture answered, beside
//    scrot and maim writing the same screen to a PNG file;
//  - the release of an area drag on a 4K screen to the same two ends, beside `maim -g` of the same area;
// each with its target (at most half the faster peer's time) and its verdict. Both pastes are made by
// this process the moment the clipboard changes owner (ClipboardWatch.h); `maim | xclip` to a paste
// answered is shown beside them as the peer doing the same work, without a verdict.
//
// The desktop picture is a full-screen window, so the cards of earlier captures lie beneath it, as under
// a full-screen application, and no capture hides one: a card in view costs a capture the time the window
// beneath it takes to repaint once the card is hidden.
//
// The screen's own size comes first; on a 3840 x 2160 screen the full-screen roads of a 1920 x 1080
// screen follow, measured in a harness of their own. Runs inside the desktop harness with a 4K screen:
//   FW_SCREEN=3840x2160x24 Tests/harness/run-desktop build/release/bin/bench_capture_load [--trials N]
// The program's own output is dropped, or written to the file FW_BENCH_PROGRAM_LOG names.

#include "BusyMachine.h"
#include "ClipboardWatch.h"
#include "DesktopWindow.h"
#include "FakeInput.h"
#include "LibraryWatch.h"
#include "Measure.h"
#include "PeerPaste.h"
#include "Support/ProgramDriver.h"
#include "SyntheticDesktop.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace ProgramDriver;

namespace {

constexpr xcb_keysym_t controlKey = 0xffe3, altKey = 0xffe9, superKey = 0xffeb, key3 = 0x33;
// What the selection asks for between the release and the area's capture: the focus lock's 90 ms
// animation and the 60 ms before the chosen area is reported.
constexpr double areaWaitsMs = 90 + 60;
const QRect areaAt(400, 300, 2000, 1200);

bool installed(const char *package)
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg-query"),
        { QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QString::fromLatin1(package) });
    dpkg.waitForFinished();
    return dpkg.exitCode() == 0 && dpkg.readAllStandardOutput().contains("install ok installed");
}

struct Samples
{
    std::vector<double> toFile, toPaste, cpu; // cpu in milliseconds
};

struct Phase
{
    QString name;
    double loadBefore = 0, loadAfter = 0;
    Samples full, area;
    std::vector<double> scrot, maim, maimArea, maimPaste, maimAreaPaste;
    QStringList failures;
};

class Bench
{
public:
    Bench(const QString &self, QSize screen, int trials, bool withArea)
        : m_self(self), m_screen(screen), m_trials(trials), m_withArea(withArea), m_library(libraryRoot())
    { }

    bool startProgram()
    {
        markSetupShown();
        m_program.setStandardOutputFile(QProcess::nullDevice());
        m_program.setStandardErrorFile(qEnvironmentVariable("FW_BENCH_PROGRAM_LOG", QProcess::nullDevice()));
        m_program.start(executable(), {});
        if (!m_program.waitForStarted() || !trayIcon(m_program.processId()))
            return false;
        closeLaunchLibraryWindow(m_program.processId());
        // Past the program's warm-up, then one capture of each kind unmeasured: the first loads what
        // later ones reuse.
        QTest::qWait(3000);
        Phase warmUp;
        fullScreen(warmUp);
        if (m_withArea)
            area(warmUp, 0);
        return warmUp.failures.isEmpty();
    }

    void stopProgram() { endProgram(m_program); }

    Phase measure(const QString &name)
    {
        Phase phase;
        phase.name = name;
        phase.loadBefore = Measure::loadAverage();
        const QString file = m_scratch.filePath(QStringLiteral("peer.png"));
        const QString geometry
            = QStringLiteral("%1x%2+%3+%4").arg(areaAt.width()).arg(areaAt.height()).arg(areaAt.x()).arg(areaAt.y());
        // The peers first, while the program idles: the text of our last captures has been read.
        for (int i = 0; i < m_trials; ++i) {
            peer(phase.scrot, { QStringLiteral("scrot"), QStringLiteral("-o"), file });
            peer(phase.maim, { QStringLiteral("maim"), file });
            peerPaste(phase.maimPaste, {}, m_screen);
            if (m_withArea) {
                peer(phase.maimArea, { QStringLiteral("maim"), QStringLiteral("-g"), geometry, file });
                peerPaste(phase.maimAreaPaste, { QStringLiteral("-g"), geometry }, areaAt.size());
            }
        }
        // Then ours, closer together than the 3 s after which the program reads the text of new captures
        // in the background.
        for (int i = 0; i < m_trials; ++i)
            fullScreen(phase);
        if (m_withArea) {
            for (int i = 0; i < m_trials; ++i)
                area(phase, i + 1);
        }
        phase.loadAfter = Measure::loadAverage();
        return phase;
    }

    // Waits until the program has read the text of every capture, which it does in the background 3 s
    // after the last one, so that the next peers do not share the machine with it.
    bool textRead()
    {
        return QTest::qWaitFor(
            [] {
                const QList<LibraryItem> items = records();
                return std::none_of(
                    items.begin(), items.end(), [](const LibraryItem &item) { return item.awaitsText(); });
            },
            300000);
    }

private:
    // Waits for both ends of one capture begun at `from`; false when either did not come.
    bool ends(qint64 from, qsizetype before, QSize size, Samples &samples, double cpuBefore)
    {
        qint64 written = 0;
        ClipboardWatch::Paste paste;
        (void)QTest::qWaitFor(
            [&] {
                written = m_library.firstWriteSince(from, before);
                paste = m_clipboard.firstPasteSince(from, size);
                return written && paste.answeredAt;
            },
            30000);
        if (!written || !paste.answeredAt)
            return false;
        samples.toFile.push_back(double(written - from) / 1e6);
        samples.toPaste.push_back(double(paste.answeredAt - from) / 1e6);
        samples.cpu.push_back((Measure::cpuSeconds(m_program.processId()) - cpuBefore) * 1000);
        return true;
    }

    void fullScreen(Phase &phase)
    {
        m_input.move(QPoint(m_screen.width() / 2, m_screen.height() / 2));
        m_input.sync();
        const qsizetype before = records().size();
        const double cpuBefore = Measure::cpuSeconds(m_program.processId());
        const qint64 pressed = m_input.chord({ controlKey, altKey, superKey }, key3);
        if (!pressed || !ends(pressed, before, m_screen, phase.full, cpuBefore))
            phase.failures << QStringLiteral("a full-screen capture did not reach both the library and a paste");
        // The shutter flight and the card come to rest before the next capture.
        QTest::qWait(1000);
    }

    void area(Phase &phase, int index)
    {
        // A width of its own each time, so that each paste is told from the last one's.
        const QRect drag(areaAt.topLeft(), areaAt.size() - QSize(index % 2 ? 0 : 10, 0));
        if (!openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+4"))) {
            phase.failures << QStringLiteral("the selection overlay did not open");
            return;
        }
        m_input.move(drag.topLeft());
        m_input.sync();
        QTest::qWait(50);
        m_input.button(true);
        QTest::qWait(50);
        m_input.move(drag.center());
        QTest::qWait(30);
        m_input.move(drag.topLeft() + QPoint(drag.width(), drag.height()));
        m_input.sync();
        // The overlay has drawn the area before the release, as a user sees it before letting go.
        QTest::qWait(150);
        const qsizetype before = records().size();
        const double cpuBefore = Measure::cpuSeconds(m_program.processId());
        const qint64 released = m_input.button(false);
        if (!ends(released, before, drag.size(), phase.area, cpuBefore))
            phase.failures << QStringLiteral("an area capture did not reach both the library and a paste");
        QTest::qWait(1000);
    }

    void peer(std::vector<double> &times, const QStringList &command)
    {
        if (QStandardPaths::findExecutable(command.first()).isEmpty())
            return;
        const Measure::Run run = Measure::run(m_self, command);
        if (run.ok)
            times.push_back(run.wallSeconds * 1000);
    }

    void peerPaste(std::vector<double> &times, const QStringList &maimArguments, QSize size)
    {
        const double ms = PeerPaste::maimToPaste(m_clipboard, maimArguments, size);
        if (ms >= 0)
            times.push_back(ms);
    }

    QString m_self;
    QSize m_screen;
    int m_trials;
    bool m_withArea;
    QTemporaryDir m_scratch;
    QProcess m_program;
    LibraryWatch m_library;
    ClipboardWatch m_clipboard;
    FakeInput m_input;
};

void verdictRow(const char *what, double ours, double scrot, double maim, double waits, double sameWork)
{
    const double fastest = scrot < 0 ? maim : (maim < 0 ? scrot : std::min(scrot, maim));
    const auto column = [](double ms) { return ms < 0 ? QStringLiteral("-") : QString::number(ms, 'f', 1); };
    const bool met = ours >= 0 && fastest > 0 && ours <= fastest / 2;
    std::printf("%-40s %8s %8s %8s %6s  %-8s %6s %10s\n", what, qPrintable(column(ours)), qPrintable(column(scrot)),
        qPrintable(column(maim)), fastest > 0 && ours >= 0 ? qPrintable(QString::number(ours / fastest, 'f', 2)) : "-",
        fastest > 0 ? (met ? "met" : "NOT met") : "no peer", qPrintable(column(waits)), qPrintable(column(sameWork)));
}

// A run without spinners stands for an idle machine only while the rest of the machine's work stays
// below one busy core: beyond that it says so rather than take the name.
constexpr double idleLoadAverage = 1.0;

void print(const Phase &phase, QSize screen, int spinners, bool withArea)
{
    QString name = phase.name;
    if (!spinners) {
        const bool idle
            = phase.loadBefore >= 0 && phase.loadBefore <= idleLoadAverage && phase.loadAfter <= idleLoadAverage + 1;
        name = idle ? QStringLiteral("the machine otherwise idle")
                    : QStringLiteral("no spinners, but NOT idle: other work kept the load above %1")
                          .arg(idleLoadAverage, 0, 'f', 1);
    }
    std::printf("\n%d x %d screen, %s (load average %.1f before, %.1f after)\n", screen.width(), screen.height(),
        qPrintable(name), phase.loadBefore, phase.loadAfter);
    if (spinners)
        std::printf("  %d processes spinning, one for every core but one, at the ordinary priority\n", spinners);
    std::printf("%-40s %8s %8s %8s %6s  %-8s %6s %10s\n", "road, median ms", "ours", "scrot", "maim", "ratio",
        "<= 0.5x", "waits", "maim|xclip");
    verdictRow("full screen: hot key -> PNG in library", Measure::median(phase.full.toFile),
        Measure::median(phase.scrot), Measure::median(phase.maim), 0, -1);
    verdictRow("full screen: hot key -> paste answered", Measure::median(phase.full.toPaste),
        Measure::median(phase.scrot), Measure::median(phase.maim), 0, Measure::median(phase.maimPaste));
    if (withArea) {
        // The area's peer is maim -g alone: its column stands under maim.
        verdictRow("area: release -> PNG in library", Measure::median(phase.area.toFile), -1,
            Measure::median(phase.maimArea), areaWaitsMs, -1);
        verdictRow("area: release -> paste answered", Measure::median(phase.area.toPaste), -1,
            Measure::median(phase.maimArea), areaWaitsMs, Measure::median(phase.maimAreaPaste));
        // The clipboard's own target has no peer: once the selection's waits are over, our work from
        // the grab to a paste answered. The figure also counts the overlay going away, so it can only
        // be above our grab-to-paste time, never below.
        if (screen.width() >= 3840 && !phase.area.toPaste.empty()) {
            const double own = Measure::median(phase.area.toPaste) - areaWaitsMs;
            std::printf("  area: release -> paste answered, less the waits: %.1f ms (target <= 25 at 4K): %s\n", own,
                own <= 25 ? "met" : "NOT met");
        }
    }
    std::printf("  program CPU per capture, median ms: full screen %.0f%s\n", Measure::median(phase.full.cpu),
        withArea ? qPrintable(QStringLiteral(", area %1").arg(Measure::median(phase.area.cpu), 0, 'f', 0)) : "");
    std::printf("  trials: ours %zu full screen%s; scrot %zu, maim %zu\n", phase.full.toFile.size(),
        withArea ? qPrintable(QStringLiteral(", %1 area").arg(phase.area.toFile.size())) : "", phase.scrot.size(),
        phase.maim.size());
    for (const QString &failure : phase.failures)
        std::printf("  FAILED: %s\n", qPrintable(failure));
}

int nested1080p(const QString &self, int trials)
{
    QProcess harness;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FW_SCREEN"), QStringLiteral("1920x1080x24"));
    harness.setProcessEnvironment(environment);
    harness.setProcessChannelMode(QProcess::ForwardedChannels);
    harness.start(QStringLiteral(FW_SOURCE_DIR "/Tests/harness/run-desktop"),
        { self, QStringLiteral("--full-screen-only"), QStringLiteral("--trials"), QString::number(trials) });
    harness.waitForFinished(-1);
    return harness.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    QApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments();
    const bool fullScreenOnly = arguments.contains(QStringLiteral("--full-screen-only"));
    const qsizetype trialsAt = arguments.indexOf(QStringLiteral("--trials"));
    const int trials = trialsAt > 0 && trialsAt + 1 < arguments.size() ? arguments[trialsAt + 1].toInt() : 7;

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const bool withArea = !fullScreenOnly && screen.width() >= areaAt.right() + 10;
    if (!fullScreenOnly) {
        std::printf("Capture roads, whole, beside whole peer processes: %d trials of each, medians.\n", trials);
        std::printf("Peers installed: scrot %s, maim %s, xclip %s\n", installed("scrot") ? "yes" : "NO (left out)",
            installed("maim") ? "yes" : "NO (left out)", installed("xclip") ? "yes" : "NO (left out)");
        std::printf("Columns: ratio = ours / the faster peer; target at most 0.5; waits = the part of our figure\n"
                    "that the selection itself asks for (the focus lock's 90 ms and the 60 ms before the area is\n"
                    "reported), a floor no area road goes under; the full-screen road has no such waits.\n"
                    "maim|xclip = maim's PNG piped into xclip, to a paste answered: the same work as our paste\n"
                    "road, shown without a verdict. A paste is this process asking the new owner for image/png\n"
                    "the moment the clipboard changes owner, answered when the last byte has arrived.\n");
    }
    std::fflush(stdout);

    DesktopWindow desktop(SyntheticDesktop::desktop4K().copy(QRect(QPoint(0, 0), screen)));
    desktop.showFullScreen();
    if (!QTest::qWaitForWindowExposed(&desktop, 10000)) {
        std::puts("The desktop picture did not come on screen.");
        return 1;
    }
    QTest::qWait(500);

    Bench bench(self, screen, trials, withArea);
    if (!bench.startProgram()) {
        std::puts("The program did not start, or its first captures did not arrive.");
        bench.stopProgram();
        return 1;
    }
    QStringList unread;
    if (!bench.textRead())
        unread << QStringLiteral("before the idle peers");
    // Named by print(), which tells whether the machine was idle indeed.
    const Phase idle = bench.measure(QStringLiteral("no spinners"));
    // Read at idle, before the machine is loaded.
    if (!bench.textRead())
        unread << QStringLiteral("before the loaded peers");
    BusyMachine busy;
    const int spinners = busy.start();
    // The scheduler spreads the spinners before anything is timed.
    QTest::qWait(2000);
    const Phase loaded = bench.measure(QStringLiteral("the machine loaded"));
    busy.stop();
    bench.stopProgram();

    print(idle, screen, 0, withArea);
    print(loaded, screen, spinners, withArea);
    std::fflush(stdout);
    for (const QString &when : unread)
        std::printf("NOTE: the program was still reading the text of earlier captures %s: those peers\n"
                    "  shared the machine with it.\n",
            qPrintable(when));
    int status = idle.failures.isEmpty() && loaded.failures.isEmpty() ? 0 : 1;
    if (!fullScreenOnly && screen != QSize(1920, 1080)) {
        desktop.hide();
        std::printf("\nThe same full-screen roads on a 1920 x 1080 screen, in a harness of their own:\n");
        std::fflush(stdout);
        status |= nested1080p(self, trials);
    }
    return status;
}
