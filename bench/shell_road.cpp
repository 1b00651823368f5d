// The program's whole roads on a 3840 x 2160 screen, driven from outside as a user would:
//  - process start to the tray icon, beside flameshot's start to its tray icon;
//  - release of an area drag to a paste of the capture answered (another client asking for the PNG the
//    moment the clipboard changes owner, ClipboardWatch.h), beside maim's PNG of the same area piped into
//    xclip to a paste answered, and to the library record, beside `maim -g` writing the same area; the
//    roads under load and at other sizes are capture_load's;
//  - the longest time the GUI thread is kept from its events during full-screen and area captures
//    (the program's own stall probe);
//  - resident memory at idle, after 30 full-screen captures, 10 s later (while the library still reads
//    their text in the background), and 10 s after the last text is read.
//
// Runs inside the desktop harness with a 4K screen (make bench does that):
//   FW_SCREEN=3840x2160x24 Tests/harness/run-desktop build/release/bin/bench_shell_road
// The program's own output is dropped, or written to the file FW_BENCH_PROGRAM_LOG names.

#include "ClipboardWatch.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Measure.h"
#include "PeerPaste.h"
#include "Support/ProgramDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace ProgramDriver;

namespace {

qsizetype recordCount()
{
    return records().size();
}

struct Program
{
    QProcess process;
    qint64 startedNs = 0;

    bool start(const QString &binary, const QString &probe = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!probe.isEmpty())
            environment.insert(QStringLiteral("FRAMEWRIGHT_STALL_PROBE"), probe);
        process.setProcessEnvironment(environment);
        // Nobody reads the program's output while it is measured: a pipe left full would stop it.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(qEnvironmentVariable("FW_BENCH_PROGRAM_LOG", QProcess::nullDevice()));
        startedNs = monotonicNs();
        process.start(binary, {});
        return process.waitForStarted();
    }
    // Milliseconds from the start to the tray icon on screen, or -1: the window with that title, or
    // with no title given the first window (a peer that shows nothing but its icon).
    double untilIconMs(const QString &iconTitle = {})
    {
        for (int i = 0; i < 6000; ++i) {
            const QStringList windows = iconTitle.isEmpty() ? visibleWindows(process.processId())
                                                            : windowsTitled(process.processId(), iconTitle);
            if (!windows.isEmpty())
                return double(monotonicNs() - startedNs) / 1e6;
            QThread::msleep(2);
        }
        return -1;
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(20000))
            process.kill();
        process.waitForFinished(5000);
    }
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void row(const char *what, double ours, double peer, const char *peerName, const char *target, bool met)
{
    std::printf("%-44s %10.1f %10.1f  %-10s %-34s %s\n", what, ours, peer, peerName, target, met ? "met" : "NOT met");
}

// A figure shown for what it tells, with no target and so no verdict.
void reported(const char *what, double ours)
{
    std::printf("%-44s %10.1f %10.1f  %-10s %-34s\n", what, ours, 0.0, "-", "(reported)");
}

} // namespace

int main(int argc, char **argv)
{
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString binary = QCoreApplication::applicationDirPath() + QStringLiteral("/lumatrope");
    QTemporaryDir scratch;
    ProgramDriver::markSetupShown();

    // Start-up to the tray icon, ours and flameshot's in turn, nine of each: a start varies by tens of
    // milliseconds on a shared machine, and the two are close.
    std::vector<double> ourStarts, peerStarts;
    for (int i = 0; i < 9; ++i) {
        Program ours;
        // The library window opens at launch too, and often shows before the icon.
        if (ours.start(binary))
            ourStarts.push_back(ours.untilIconMs(QStringLiteral("Lumatrope")));
        ours.stop();
        Program peer;
        if (peer.start(QStringLiteral("flameshot")))
            peerStarts.push_back(peer.untilIconMs());
        peer.stop();
    }

    const QString probe = scratch.filePath(QStringLiteral("stalls.txt"));
    Program program;
    if (!program.start(binary, probe) || program.untilIconMs() < 0) {
        std::puts("The program did not show its tray icon.");
        return 1;
    }
    // Past the warm-up (2 s after launch) and settled.
    QThread::sleep(4);
    const qint64 idleKb = residentKilobytes(program.process.processId());
    Measure::keepMemoryMap(program.process.processId(), "idle");

    // 30 full-screen captures through the hot key.
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("1900"), QStringLiteral("1000") });
    const qint64 fullFrom = monotonicNs();
    int fullDone = 0;
    std::vector<qint64> captureStarts;
    for (int i = 0; i < 30; ++i) {
        const qsizetype before = recordCount();
        captureStarts.push_back(monotonicNs());
        xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") });
        if (waitFor([before] { return recordCount() > before; }, 20000))
            ++fullDone;
    }
    const qint64 fullTo = monotonicNs();
    captureStarts.push_back(fullTo);
    QThread::msleep(500);
    const qint64 afterKb = residentKilobytes(program.process.processId());
    Measure::keepMemoryMap(program.process.processId(), "after");
    QThread::sleep(10);
    const qint64 laterKb = residentKilobytes(program.process.processId());
    // The library reads the captures' text in the background, starting 3 s after the last one; the
    // work ends when every capture has its text.
    const bool allRead = waitFor(
        [] {
            const QList<LibraryItem> items = records();
            return std::none_of(items.begin(), items.end(), [](const LibraryItem &item) { return item.awaitsText(); });
        },
        240000);
    QThread::sleep(10);
    const qint64 settledKb = residentKilobytes(program.process.processId());
    Measure::keepMemoryMap(program.process.processId(), "settled");

    // Area captures: the release of the drag to a paste answered and to the record.
    std::vector<double> toClipboard, toRecord;
    double areaStall = 0;
    QStringList areaStalls;
    const ClipboardWatch clipboard;
    for (int i = 0; i < 5; ++i) {
        // A distinct size each time, so that the clipboard's new image is told from the last one.
        const int w = 2000 + i * 10, h = 1200;
        xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+4") });
        QThread::msleep(800);
        const qsizetype before = recordCount();
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300"),
            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("1000"),
            QStringLiteral("800"), QStringLiteral("mousemove"), QString::number(400 + w), QString::number(300 + h) });
        const qint64 released = monotonicNs();
        xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
        qint64 clipboardAt = 0, recordAt = 0;
        waitFor(
            [&] {
                if (!recordAt && recordCount() > before)
                    recordAt = monotonicNs();
                clipboardAt = clipboard.firstPasteSince(released, QSize(w, h)).answeredAt;
                return clipboardAt && recordAt;
            },
            20000);
        if (clipboardAt)
            toClipboard.push_back(double(clipboardAt - released) / 1e6);
        if (recordAt)
            toRecord.push_back(double(recordAt - released) / 1e6);
        const double stall = longestStallMs(stalls(probe), released, std::max(clipboardAt, recordAt));
        areaStall = std::max(areaStall, stall);
        areaStalls << QString::number(stall, 'f', 1);
    }
    // The peer's whole road for the same area as the drags above, on the same screen: to a paste answered,
    // and to a file.
    const QRect peerArea(400, 300, 2000, 1200);
    const QString geometry = QStringLiteral("%1x%2+%3+%4")
                                 .arg(peerArea.width())
                                 .arg(peerArea.height())
                                 .arg(peerArea.x())
                                 .arg(peerArea.y());
    const QString maimFile = scratch.filePath(QStringLiteral("maim.png"));
    std::vector<double> peerPastes, peerFiles;
    for (int i = 0; i < 5; ++i) {
        const double pasted = PeerPaste::maimToPaste(clipboard, { QStringLiteral("-g"), geometry }, peerArea.size());
        if (pasted >= 0)
            peerPastes.push_back(pasted);
        const Measure::Run run
            = Measure::run(self, { QStringLiteral("maim"), QStringLiteral("-g"), geometry, maimFile });
        if (run.ok)
            peerFiles.push_back(run.wallSeconds * 1000);
    }

    const double fullStall = longestStallMs(stalls(probe), fullFrom, fullTo);
    // Each capture's longest stall, from its hot key to the next one's. A capture's flight and card run
    // on into the next one's time; the first capture after start makes the windows later ones reuse.
    std::vector<double> perCapture;
    for (size_t i = 0; i + 1 < captureStarts.size(); ++i)
        perCapture.push_back(longestStallMs(stalls(probe), captureStarts[i], captureStarts[i + 1]));
    const double perCaptureMedian = Measure::median(perCapture);
    const long capturesOver = std::count_if(perCapture.begin(), perCapture.end(), [](double ms) { return ms > 16; });
    program.stop();

    const double ourStart = Measure::median(ourStarts), peerStart = Measure::median(peerStarts);
    const double peerPaste = Measure::median(peerPastes), peerFile = Measure::median(peerFiles);
    const double clip = Measure::median(toClipboard), record = Measure::median(toRecord);
    std::printf("%-44s %10s %10s  %-10s %-34s %s\n", "what (ms, or MiB)", "ours", "peer", "peer is", "target", "");
    row("process start to tray icon", ourStart, peerStart, "flameshot", "within the fastest peer's",
        ourStart <= peerStart);
    row("area release to paste answered, 2000x1200", clip, peerPaste, "maim|xclip", "at most half the peer's",
        clip >= 0 && peerPaste > 0 && clip <= peerPaste / 2);
    row("area release to library record", record, peerFile, "maim -g", "at most half the peer's",
        record >= 0 && peerFile > 0 && record <= peerFile / 2);
    row("longest GUI stall, 30 full-screen captures", fullStall, 0, "-", "never over 16 ms", fullStall <= 16);
    reported("  each capture's longest, median", perCaptureMedian);
    std::printf("  captures with a stall over 16 ms: %ld of %zu\n", capturesOver, perCapture.size());
    row("longest GUI stall, area captures", areaStall, 0, "-", "never over 16 ms", areaStall <= 16);
    std::printf("  each area capture's longest, in turn: %s\n", qPrintable(areaStalls.join(QStringLiteral(", "))));
    reported("resident memory at idle", idleKb / 1024.0);
    reported("resident memory after 30 captures", afterKb / 1024.0);
    reported("resident memory 10 s later (text still read)", laterKb / 1024.0);
    row("resident memory 10 s after the text is read", settledKb / 1024.0, idleKb * 1.5 / 1024.0, "1.5x idle",
        "within 1.5 times idle", allRead && settledKb <= idleKb * 1.5);
    std::printf("full-screen captures completed: %d of 30; the release is the moment before xdotool's button-up (its\n"
                "start counts against us); a paste is asked for the moment the clipboard changes owner (XFixes) and\n"
                "is answered when the whole PNG, of the capture's size, has arrived. Of both area roads, 150 ms are\n"
                "the selection's own waits (the focus lock, the report). The peer's roads are timed from their\n"
                "start; the record is seen by polling the library, a few ms late at most (capture_load stamps it\n"
                "as it is written).\n",
        fullDone);
    return 0;
}
