// How long an idle program takes to end when the session asks it to (SIGTERM): from the signal to
// the process's end, for a program that has come up completely (tray icon, hot keys, the warm-up of
// its capture thread) and then done nothing. A logout or a shutdown waits for this; the target is at
// most one second.
//
// Runs inside the desktop harness (make bench does that):
//   Tests/harness/run-desktop build/release/bin/bench_program_quit
// The program's own output is dropped, or written to the file FW_BENCH_PROGRAM_LOG names.

#include "Support/ProgramDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace ProgramDriver;

namespace {

constexpr int runs = 7;
constexpr double targetMs = 1000;

// Milliseconds from SIGTERM to the end of one idle program, or -1 when it did not come up or end.
double quitMs(const QString &binary)
{
    QProcess program;
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(qEnvironmentVariable("FW_BENCH_PROGRAM_LOG", QProcess::nullDevice()));
    program.start(binary, {});
    if (!program.waitForStarted())
        return -1;
    const bool up
        = QTest::qWaitFor([&] { return fullScreenKeyIsGrabbed(); }, 60000) && trayIcon(program.processId()).has_value();
    // Idle: past the start's warm-up, which runs a few seconds after the icon shows.
    QTest::qWait(4000);
    const qint64 signalledNs = monotonicNs();
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(30000);
    const double ms = double(monotonicNs() - signalledNs) / 1e6;
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
        return -1;
    }
    return up && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString binary
        = qEnvironmentVariable("FW_PROGRAM", QCoreApplication::applicationDirPath() + QStringLiteral("/lumatrope"));
    markSetupShown();
    markCoachTipsShown();

    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const double ms = quitMs(binary);
        if (ms < 0)
            ++failed;
        else
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? -1 : times[times.size() / 2];
    const double longest = times.empty() ? -1 : times.back();
    std::printf("%-44s %10s  %-16s %s\n", "what (ms)", "ours", "target", "");
    std::printf("%-44s %10.1f  %-16s %s\n", "idle program, SIGTERM to its end (median)", median, "<= 1000",
        median >= 0 && median <= targetMs ? "met" : "NOT met");
    std::printf("%-44s %10.1f  %-16s %s\n", "idle program, SIGTERM to its end (longest)", longest, "<= 1000",
        longest >= 0 && longest <= targetMs && failed == 0 ? "met" : "NOT met");
    std::printf("runs: %d, of which %d did not come up or did not end with status 0\n", runs, failed);
    return failed == 0 ? 0 : 1;
}
