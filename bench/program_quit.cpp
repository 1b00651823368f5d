// How long the program takes to end when the session asks it to (SIGTERM), from the signal to the
// process's end: idle, once it has come up completely (tray icon, hot keys, the warm-up of its
// capture thread); and while its library reads the text of a full-screen capture of a page of text
// in the background (Tesseract takes seconds over such a picture). A logout or a shutdown waits for
// this; the target is at most one second.
//
// Runs inside the desktop harness (make bench does that):
//   Tests/harness/run-desktop build/release/bin/bench_program_quit
// The program's own output is dropped, or written to the file FW_BENCH_PROGRAM_LOG names.

#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"
#include "SyntheticDesktop.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace ProgramDriver;

namespace {

constexpr int runs = 5;
constexpr double targetMs = 1000;

// The processor time the process has used so far, in clock ticks.
qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
    // After the name: state is field 3, utime 14 and stime 15 of the whole line.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Milliseconds from SIGTERM to the end of the program, or -1 when it did not come up, did not
// capture, or did not end with status 0. With `readingText`, a full-screen capture is taken first and
// the signal comes while the library reads its text (the program is busy on a processor).
double quitMs(const QString &binary, bool readingText)
{
    QProcess program;
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(qEnvironmentVariable("FW_BENCH_PROGRAM_LOG", QProcess::nullDevice()));
    program.start(binary, {});
    if (!program.waitForStarted())
        return -1;
    bool ready
        = QTest::qWaitFor([&] { return fullScreenKeyIsGrabbed(); }, 60000) && trayIcon(program.processId()).has_value();
    // Past the start's warm-up, which runs a few seconds after the icon shows.
    QTest::qWait(4000);
    if (ready && readingText) {
        const qsizetype before = records().size();
        ready = xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") })
            && QTest::qWaitFor([&] { return records().size() > before; }, 30000);
        // The background reader starts three seconds after the library changed: wait past that,
        // until the program is busy reading.
        QTest::qWait(3000);
        ready = ready
            && QTest::qWaitFor(
                [&] {
                    const qint64 ticks = processorTicks(program.processId());
                    QTest::qWait(250);
                    return processorTicks(program.processId()) - ticks >= 5;
                },
                30000);
    }
    if (!ready)
        std::fprintf(stderr, "a run did not come up%s\n", readingText ? ", capture or read text" : "");
    const qint64 signalledNs = monotonicNs();
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(30000);
    const double ms = double(monotonicNs() - signalledNs) / 1e6;
    if (!ended || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        std::fprintf(stderr, "a run %s (status %d, code %d)\n", ended ? "ended badly" : "did not end within 30 s",
            int(program.exitStatus()), program.exitCode());
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
        return -1;
    }
    return ready && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 ? ms : -1;
}

struct Figures
{
    std::vector<double> times;
    int failed = 0;
};

Figures measure(const QString &binary, bool readingText)
{
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        const double ms = quitMs(binary, readingText);
        if (ms < 0)
            ++figures.failed;
        else
            figures.times.push_back(ms);
    }
    std::sort(figures.times.begin(), figures.times.end());
    return figures;
}

void rows(const char *what, const Figures &figures)
{
    const double median = figures.times.empty() ? -1 : figures.times[figures.times.size() / 2];
    const double longest = figures.times.empty() ? -1 : figures.times.back();
    std::printf("%-52s %10.1f  %-10s %s\n", qPrintable(QStringLiteral("%1 (median)").arg(QLatin1String(what))), median,
        "<= 1000", median >= 0 && median <= targetMs ? "met" : "NOT met");
    std::printf("%-52s %10.1f  %-10s %s\n", qPrintable(QStringLiteral("%1 (longest)").arg(QLatin1String(what))),
        longest, "<= 1000", longest >= 0 && longest <= targetMs && figures.failed == 0 ? "met" : "NOT met");
    if (figures.failed > 0)
        std::printf("  %d of %d runs did not come up, capture or end with status 0\n", figures.failed, runs);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString binary
        = qEnvironmentVariable("FW_PROGRAM", QCoreApplication::applicationDirPath() + QStringLiteral("/lumatrope"));
    markSetupShown();
    markCoachTipsShown();

    const Figures idle = measure(binary, false);
    // The page covers the screen the capture takes.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const std::unique_ptr<PatternWindow> page = PatternWindow::showAt(
        SyntheticDesktop::pageOfText(screen.size(), 20, 24, 6), screen.topLeft(), Qt::FramelessWindowHint);
    const Figures reading = page ? measure(binary, true) : Figures { {}, runs };

    std::printf("%-52s %10s  %-10s %s\n", "SIGTERM to the program's end (ms)", "ours", "target", "");
    rows("idle", idle);
    rows("while the library reads a capture's text", reading);
    return idle.failed == 0 && reading.failed == 0 ? 0 : 1;
}
