// The real program's resident memory around a run of full-screen captures on a 3840 x 2160 screen,
// and whether its background text reader keeps up with them:
//  - at idle, once it has come up and settled (the floor: no peer keeps a library or reads text);
//  - 30 captures by hot key, one every 2 s, over a page of text; then Close All Cards;
//  - right after, and 60 s after the last capture: then at most 1.5 times idle, whether or not the
//    reader has caught up (it reads one picture at a time, below everything else, and may fall behind
//    a burst rather than outgrow the machine; how long it takes is reported);
//  - three more captures whose cards stay open, 60 s after the last: at most idle and the three
//    cards' pictures;
//  - both again once the reader has read every capture, however long a busy machine makes that take
//    (the reader runs below everything else), so that what it used is seen to come back;
//  - the reader's processor time per capture, which says how many processors it needs to keep up
//    whatever else the machine runs.
//
// Runs inside the desktop harness with a 4K screen (make bench does that):
//   FW_SCREEN=3840x2160x24 Tests/harness/run-desktop build/release/bin/bench_capture_memory
// The program's own output is dropped, or written to the file FW_BENCH_PROGRAM_LOG names. With
// FW_BENCH_SMAPS naming a folder, the program's memory map is written there at each reading.

#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Measure.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"
#include "SyntheticDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace ProgramDriver;

namespace {

constexpr int captures = 30;
constexpr int openCards = 3;
constexpr int captureEveryMs = 2000;
constexpr int settleMs = 60000;
constexpr double idleFactor = 1.5;
constexpr int doneWaitMs = 480000;

double mebibytes(qint64 kilobytes)
{
    return double(kilobytes) / 1024.0;
}

// With FW_BENCH_SMAPS, one capture's file too: what the reader reads.
void keepCapture()
{
    const QString folder = qEnvironmentVariable("FW_BENCH_SMAPS");
    const QList<LibraryItem> items = records();
    if (!folder.isEmpty() && !items.isEmpty())
        QFile::copy(
            LibraryHistoryStore(libraryRoot()).filePath(items.first()), folder + QStringLiteral("/capture.png"));
}

// Processor time of the program's background text reader, whose threads are named "text reader":
// the largest figure seen of each, since an idle one ends and takes its count with it.
class ReaderTime
{
public:
    void sample(qint64 pid)
    {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "text reader")
                continue;
            QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
            // After the name: utime and stime are fields 14 and 15 of the whole line.
            const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
            m_ticks[task] = std::max(m_ticks.value(task), ticks);
        }
    }
    double seconds() const
    {
        qint64 total = 0;
        for (const qint64 ticks : m_ticks)
            total += ticks;
        return double(total) / double(sysconf(_SC_CLK_TCK));
    }
    int threads() const { return int(m_ticks.size()); }

private:
    QHash<QString, qint64> m_ticks;
};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0)) : QString();
}

struct Reading
{
    int images = 0;
    int read = 0;
};

Reading textRead()
{
    Reading reading;
    for (const LibraryItem &item : records()) {
        if (item.kind != LibraryMediaKind::image)
            continue;
        ++reading.images;
        if (!item.awaitsText())
            ++reading.read;
    }
    return reading;
}

bool cardsShown(qint64 pid)
{
    return !windowsTitled(pid, QStringLiteral("Lumatrope Quick Access")).isEmpty();
}

// Full-screen captures by hot key, one every `everyMs` from press to press; how many reached the
// library, and the moment of the last press.
int captureRun(int count, qint64 &lastPressNs)
{
    int done = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 pressed = monotonicNs();
        lastPressNs = pressed;
        const qsizetype before = records().size();
        xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+3") });
        if (QTest::qWaitFor([before] { return records().size() > before; }, 20000))
            ++done;
        const qint64 waitMs = captureEveryMs - (monotonicNs() - pressed) / 1000000;
        if (waitMs > 0 && i + 1 < count)
            QTest::qWait(int(waitMs));
    }
    return done;
}

// Waits until `ms` after `sinceNs`, noting when every image first had its text (-1: not by then).
double waitNoting(qint64 sinceNs, int ms, int images, qint64 pid, ReaderTime &reader, bool untilRead = false)
{
    double allReadMs = -1;
    while ((monotonicNs() - sinceNs) / 1000000 < ms) {
        reader.sample(pid);
        if (allReadMs < 0) {
            const Reading now = textRead();
            if (now.images >= images && now.read == now.images) {
                allReadMs = double(monotonicNs() - sinceNs) / 1e6;
                if (untilRead)
                    return allReadMs;
            }
        }
        QTest::qWait(500);
    }
    return allReadMs;
}

void row(const char *what, double ours, const QString &target, bool met)
{
    std::printf("%-58s %9.1f  %-30s %s\n", what, ours, qPrintable(target), met ? "met" : "NOT met");
}

void reported(const char *what, double ours)
{
    std::printf("%-58s %9.1f  %-30s\n", what, ours, "(reported)");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    constexpr quint32 ctrlAltSuper = ModifierKeys::stored(Modifier::ctrl | Modifier::alt | Modifier::super);
    if (!markSetupShown() || !markCoachTipsShown()
        || !setShortcut(QStringLiteral("closeAllCards"), int(KeyCode::c), ctrlAltSuper)) {
        std::puts("Could not write the program's profile.");
        return 1;
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize pageSize(screen.width() / 2, screen.height() / 2);
    const std::unique_ptr<PatternWindow> page = PatternWindow::showAt(SyntheticDesktop::pageOfText(pageSize, 30, 26, 2),
        screen.center() - QPoint(pageSize.width() / 2, pageSize.height() / 2), Qt::FramelessWindowHint);
    if (!page) {
        std::puts("The page of text did not show.");
        return 1;
    }

    QProcess program;
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(qEnvironmentVariable("FW_BENCH_PROGRAM_LOG", QProcess::nullDevice()));
    const qint64 startedNs = monotonicNs();
    program.start(executable(), {});
    const qint64 pid = program.waitForStarted() ? program.processId() : 0;
    if (!pid || !QTest::qWaitFor([] { return fullScreenKeyIsGrabbed(); }, 60000) || !trayIcon(pid)
        || !closeLaunchLibraryWindow(pid)) {
        std::puts("The program did not come up.");
        endProgram(program);
        return 1;
    }
    // Past the start's warm-up and the reader's first look at the library, 10 s after the start.
    QTest::qWait(std::max(0, 15000 - int((monotonicNs() - startedNs) / 1000000)));
    const qint64 idleKb = residentKilobytes(pid);
    Measure::keepMemoryMap(pid, "idle");

    xdotool(
        { QStringLiteral("mousemove"), QString::number(screen.center().x()), QString::number(screen.bottom() - 200) });
    qint64 lastPressNs = 0;
    const int done = captureRun(captures, lastPressNs);
    const Reading duringRun = textRead();
    // The last capture's card lands a moment after its record is written: close the stack after that.
    QTest::qWait(1500);
    const bool closed = pressUntil(QStringLiteral("ctrl+alt+super+c"), [pid] { return !cardsShown(pid); });
    const qint64 afterKb = residentKilobytes(pid);
    Measure::keepMemoryMap(pid, "after");
    ReaderTime reader;
    const QString loadBefore = loadAverage();
    const double allReadMs = waitNoting(lastPressNs, settleMs, done, pid, reader);
    reader.sample(pid);
    const qint64 settledKb = residentKilobytes(pid);
    const Reading settledRead = textRead();
    Measure::keepMemoryMap(pid, "settled");
    keepCapture();
    // On a busy machine the lowered reader may still be at work after the minute: once it is done
    // and its threads have ended, the memory it used has to have come back too.
    const double closedDoneMs = waitNoting(monotonicNs(), doneWaitMs, done, pid, reader, true);
    if (closedDoneMs >= 0)
        QTest::qWait(10000);
    const qint64 closedDoneKb = residentKilobytes(pid);
    Measure::keepMemoryMap(pid, "closed-done");

    qint64 openLastNs = 0;
    const int openDone = captureRun(openCards, openLastNs);
    const bool cardsOpen = cardsShown(pid);
    const double openReadMs = waitNoting(openLastNs, settleMs, done + openDone, pid, reader);
    reader.sample(pid);
    const QString loadAfter = loadAverage();
    const qint64 openKb = residentKilobytes(pid);
    Measure::keepMemoryMap(pid, "open");
    // Likewise with the three cards open: once the reader is done, what the program holds beyond idle
    // is what the cards hold and the text engine's code, which stays loaded.
    const double doneMs = waitNoting(monotonicNs(), doneWaitMs, done + openDone, pid, reader, true);
    const Reading doneRead = textRead();
    if (doneMs >= 0)
        QTest::qWait(10000);
    const qint64 doneKb = residentKilobytes(pid);
    Measure::keepMemoryMap(pid, "done");
    const bool stopped = stopProgram(program);
    if (!stopped)
        endProgram(program);

    // A card holds its capture's pixels, 4 bytes each; its thumbnail is small beside that.
    const double cardMiB = double(screen.width()) * screen.height() * 4 / (1024.0 * 1024.0);
    const double idleMiB = mebibytes(idleKb);
    const double openLimitMiB = idleMiB + openCards * cardMiB;
    std::printf("Resident memory (MiB) of the program around %d full-screen captures at %dx%d, one every %d ms.\n",
        captures, screen.width(), screen.height(), captureEveryMs);
    std::printf("No peer keeps a library or reads text: the floor is the program's own idle memory.\n");
    std::printf("%-58s %9s  %-30s %s\n", "what", "ours", "target", "");
    reported("resident memory at idle (the floor)", idleMiB);
    reported("right after the captures, cards closed", mebibytes(afterKb));
    row("60 s after the last capture, cards closed", mebibytes(settledKb),
        QStringLiteral("<= %1 (1.5x idle)").arg(idleMiB * idleFactor, 0, 'f', 1),
        done == captures && closed && settledKb <= idleKb * idleFactor);
    std::printf("  that is %.2fx idle\n", double(settledKb) / double(std::max<qint64>(idleKb, 1)));
    row("10 s after all their text is read, cards closed", mebibytes(closedDoneKb),
        QStringLiteral("<= %1 (1.5x idle)").arg(idleMiB * idleFactor, 0, 'f', 1),
        closedDoneMs >= 0 && closedDoneKb <= idleKb * idleFactor);
    std::printf("  all read %.0f s after the row above (-1: not within %d s)\n",
        closedDoneMs < 0 ? -1.0 : closedDoneMs / 1000, doneWaitMs / 1000);
    row("60 s after 3 more captures, their 3 cards open", mebibytes(openKb),
        QStringLiteral("<= %1 (idle + 3 x %2)").arg(openLimitMiB, 0, 'f', 1).arg(cardMiB, 0, 'f', 1),
        openDone == openCards && cardsOpen && mebibytes(openKb) <= openLimitMiB);
    std::printf("  each card's picture: %dx%d x 4 bytes = %.1f MiB\n", screen.width(), screen.height(), cardMiB);
    row("10 s after all text is read, 3 cards open", mebibytes(doneKb),
        QStringLiteral("<= %1 (idle + 3 x %2)").arg(openLimitMiB, 0, 'f', 1).arg(cardMiB, 0, 'f', 1),
        doneMs >= 0 && cardsOpen && mebibytes(doneKb) <= openLimitMiB);
    std::printf("  all %d read %.0f s after the row above (-1: not within %d s)\n", doneRead.images,
        doneMs < 0 ? -1.0 : doneMs / 1000, doneWaitMs / 1000);
    std::printf("Background text reading, a capture every %d ms:\n", captureEveryMs);
    std::printf("  captures with text when the run ended:          %d of %d\n", duringRun.read, duringRun.images);
    std::printf("  captures with text 60 s after the last one:     %d of %d\n", settledRead.read, settledRead.images);
    reported("  all read, ms after the last capture (-1: not in 60 s)", allReadMs);
    reported("  the 3 open cards' text read, ms after the last", openReadMs);
    // Whether the reader could keep up does not depend on what else the machine runs: the processor
    // time a read takes, against the processors its threads may use.
    const double perRead = doneRead.read > 0 ? reader.seconds() / doneRead.read : -1;
    std::printf("  processor time of the reader: %.1f s for %d reads, %.2f s a read; a capture every %.0f s\n"
                "  needs %.1f processors; the reader ran %d threads (one ends after 5 s without work)\n",
        reader.seconds(), doneRead.read, perRead, captureEveryMs / 1000.0, perRead / (captureEveryMs / 1000.0),
        reader.threads());
    std::printf("  the machine's load average: %s as the reading began, %s at the end (%d processors)\n",
        qPrintable(loadBefore), qPrintable(loadAfter), QThread::idealThreadCount());
    std::printf("captures that reached the library: %d of %d, then %d of %d; cards closed: %s; program ended: %s\n",
        done, captures, openDone, openCards, closed ? "yes" : "no", stopped ? "yes" : "no");
    return done == captures && openDone == openCards ? 0 : 1;
}
