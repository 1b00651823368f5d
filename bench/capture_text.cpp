// Capture Text as a user meets it, beside the `tesseract` command on the same pixels:
//  - ours: a window of text on the screen, Capture Text by its hot key, an area dragged over the text
//    with xdotool; from the release of the button to the text on the clipboard (the clipboard's change
//    of owner, checked afterwards to hold the text);
//  - the peer: `tesseract` as a whole process on the PNG the library stored of that capture (the very
//    pixels ours read), with our engine's settings: English, LSTM, automatic page layout, 96 pixels per
//    inch, one thread (ours keeps Tesseract's OpenMP to the thread that reads).
// Each round starts after the program has been idle longer than it keeps a text engine loaded, as a
// user who captures text now and then finds it; ours and the command run in turn, so they share the machine's
// moods. Prints both medians, their ratio, whether the words match, and met / NOT met.
// The processor time the program spends on a capture is counted until it has been quiet for a while after
// the library's background reader would have started (3 s after the record's change): a page whose
// reading takes longer than that is where a second recognition of the same pixels would show. The count
// against the command's own processor time tells how many recognitions the capture cost.
//
// Runs inside the desktop harness (make bench does that):
//   Tests/harness/run-desktop build/release/bin/bench_capture_text
// The program's own output is dropped, or written to the file FW_BENCH_PROGRAM_LOG names.

#include "ClipboardWatch.h"
#include "Measure.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

using namespace ProgramDriver;

namespace {

// What the selection does between the release and the grab: its 90 ms release animation and the
// 60 ms pause before the capture is told of the area, so that the grab does not catch the overlay.
constexpr double selectionWaitsMs = 150;
// Longer than the program keeps an idle text engine (10 s), so that every round loads one.
constexpr int idleBetweenRoundsMs = 11000;
constexpr int rounds = 5;
// The library's background reader starts a pass this long after a change.
constexpr int readerDelayMs = 3000;
// Ours may take this many times the command's processor time and still count as one recognition (the
// capture, the PNG and the record cost a little beside it).
constexpr double oneRecognitionCpu = 1.5;
// The release to the clipboard within this share of the command's whole run.
constexpr double targetRatio = 0.8;

const QStringList sentences {
    QStringLiteral("The quarterly report shows revenue growth of twelve percent across all regions."),
    QStringLiteral("Shipping times improved after the warehouse moved closer to the northern customers."),
    QStringLiteral("Please review the attached figures before the meeting on Thursday afternoon."),
    QStringLiteral("Invoice number 4711 remains open; the customer promised payment by Friday."),
    QStringLiteral("The new build fixes the crash when opening large files from the network drive."),
    QStringLiteral("Our support team answered most questions within two hours last month."),
    QStringLiteral("Remember to update the release notes and the user guide for version three."),
    QStringLiteral("The design review moved to the small meeting room on the second floor."),
    QStringLiteral("All tests pass on the nightly machine except the slow network benchmark."),
    QStringLiteral("Thank you for reading, and let us know if anything is unclear."),
};

struct Case
{
    const char *name;
    QSize size;
    int lines;
    int sentencesPerLine = 1;
};

// A page of the sentences in the size of a screen's body text, black on white.
QImage page(const Case &c)
{
    QImage image(c.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(20, 20, 20));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    for (int line = 0; line < c.lines; ++line) {
        QStringList row;
        for (int i = 0; i < c.sentencesPerLine; ++i)
            row << sentences.at((line * c.sentencesPerLine + i) % sentences.size());
        painter.drawText(QPoint(24, 34 + line * 24), row.join(QLatin1Char(' ')));
    }
    return image;
}

QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

void setClipboard(const QByteArray &text)
{
    QProcess xclip;
    xclip.start(
        QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i") });
    xclip.waitForStarted();
    xclip.write(text);
    xclip.closeWriteChannel();
    xclip.waitForFinished();
}

const QStringList tesseractArguments(const QString &png)
{
    return { QStringLiteral("tesseract"), png, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
        QStringLiteral("--oem"), QStringLiteral("1"), QStringLiteral("--psm"), QStringLiteral("3"),
        QStringLiteral("--dpi"), QStringLiteral("96") };
}

// The command's words, run once more to read them (not timed).
QString tesseractText(const QString &png)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    const QStringList arguments = tesseractArguments(png);
    process.start(arguments.first(), arguments.mid(1));
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Round
{
    double oursMs = -1;
    double commandMs = -1;
    double oursCpu = -1; // the program's processor seconds from the hot key until it is quiet again
    double commandCpu = -1;
    bool sameWords = false;
    int wordsRead = 0;
};

class Bench
{
public:
    QProcess program;
    ClipboardWatch clipboard;

    bool start()
    {
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(qEnvironmentVariable("FW_BENCH_PROGRAM_LOG", QProcess::nullDevice()));
        if (!markSetupShown() || !markCoachTipsShown())
            return false;
        program.start(executable(), {});
        if (!program.waitForStarted())
            return false;
        const bool icon = QTest::qWaitFor([this] { return trayIcon(program.processId()).has_value(); }, 20000);
        // The library window that opens at launch would cover the page.
        return icon && closeLaunchLibraryWindow(program.processId());
    }

    void stop()
    {
        if (program.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(20000))
            program.kill();
    }

    // One Capture Text over `area`, then the command on the pixels it stored.
    Round round(const QRect &area, const QString &self)
    {
        Round result;
        setClipboard("nothing");
        const qsizetype before = records().size();
        const double cpuBefore = Measure::cpuSeconds(program.processId());
        if (!openSelectionOverlay(program.processId(), QStringLiteral("ctrl+alt+super+6")))
            return result;
        // A drag as a hand makes it, over a few tenths of a second.
        QStringList drag { QStringLiteral("mousemove"), QString::number(area.left()), QString::number(area.top()),
            QStringLiteral("mousedown"), QStringLiteral("1") };
        for (int step = 1; step <= 6; ++step) {
            drag << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
                 << QString::number(area.left() + area.width() * step / 6)
                 << QString::number(area.top() + area.height() * step / 6);
        }
        xdotool(drag);
        const qint64 released = monotonicNs();
        xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
        QString text;
        const bool copied = QTest::qWaitFor(
            [&] {
                if (!clipboard.firstChangeSince(released))
                    return false;
                text = clipboardText();
                return text != QLatin1String("nothing") && !text.isEmpty();
            },
            120000);
        if (!copied)
            return result;
        result.oursMs = double(clipboard.firstChangeSince(released) - released) / 1e6;
        // The record holds the very pixels that were read.
        if (!QTest::qWaitFor(
                [&] { return records().size() > before && records().constFirst().ocrText.has_value(); }, 30000))
            return result;
        // Past the background reader's delay, then until the program has been quiet for a second.
        QTest::qWait(readerDelayMs + 1000);
        double cpu = Measure::cpuSeconds(program.processId());
        for (int waited = 0; waited < 120; ++waited) {
            QTest::qWait(1000);
            const double now = Measure::cpuSeconds(program.processId());
            const bool quiet = now - cpu < 0.05;
            cpu = now;
            if (quiet)
                break;
        }
        if (cpuBefore >= 0 && cpu >= 0)
            result.oursCpu = cpu - cpuBefore;
        const QList<LibraryItem> items = records();
        const QString png = libraryRoot() + QStringLiteral("/LibraryMedia/") + items.constFirst().fileName;
        const Measure::Run run = Measure::run(self,
            QStringList { QStringLiteral("env"), QStringLiteral("OMP_THREAD_LIMIT=1") } + tesseractArguments(png));
        if (run.ok) {
            result.commandMs = run.wallSeconds * 1000;
            result.commandCpu = run.cpuSeconds;
        }
        const QStringList ours = words(text);
        result.sameWords = ours == words(tesseractText(png));
        result.wordsRead = int(ours.size());
        return result;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    QGuiApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();

    Bench bench;
    if (!bench.start()) {
        std::puts("The program did not start.");
        return 1;
    }
    const QPoint at(100, 100);
    const QList<Case> cases {
        { "a paragraph, 860 x 270", QSize(860, 270), 10 },
        { "a page, 1000 x 1000", QSize(1000, 1000), 40 },
        // Read for longer than the background reader waits after the record's change.
        { "a screen, 3000 x 1900", QSize(3000, 1900), 77, 4 },
    };
    std::printf("%-24s %10s %10s %7s %-12s %s\n", "Capture Text (ms)", "ours", "tesseract", "ratio", "words", "");
    for (const Case &c : cases) {
        const std::unique_ptr<PatternWindow> window
            = PatternWindow::showAt(page(c), at, Qt::X11BypassWindowManagerHint);
        if (!window) {
            std::puts("The page did not show.");
            return 1;
        }
        std::vector<double> ours, command, oursCpu, commandCpu;
        bool sameWords = true;
        int wordsRead = 0;
        for (int i = 0; i < rounds; ++i) {
            QTest::qWait(idleBetweenRoundsMs);
            const Round r = bench.round(QRect(at + QPoint(4, 4), c.size - QSize(8, 8)), self);
            if (r.oursMs >= 0)
                ours.push_back(r.oursMs);
            if (r.commandMs >= 0)
                command.push_back(r.commandMs);
            if (r.oursCpu >= 0)
                oursCpu.push_back(r.oursCpu);
            if (r.commandCpu > 0)
                commandCpu.push_back(r.commandCpu);
            sameWords = sameWords && r.sameWords;
            wordsRead = r.wordsRead;
        }
        const double o = Measure::median(ours), t = Measure::median(command);
        const double oc = Measure::median(oursCpu), tc = Measure::median(commandCpu);
        const bool once = oc >= 0 && tc > 0 && oc <= tc * oneRecognitionCpu;
        const bool met = o >= 0 && t > 0 && o <= t * targetRatio && sameWords && once;
        std::printf("%-24s %10.1f %10.1f %6.2fx %-12s %s\n", c.name, o, t, t > 0 ? o / t : 0.0,
            sameWords ? "same" : "DIFFER", met ? "met" : "NOT met");
        std::printf("  %-22s %10.1f   (ours less the selection's %.0f ms of waits)\n", "", o - selectionWaitsMs,
            selectionWaitsMs);
        std::printf("  processor s %-10s %10.2f %10.2f %6.2fx %s\n", "", oc, tc, tc > 0 ? oc / tc : 0.0,
            once ? "one recognition" : "MORE than one recognition");
        std::printf(
            "  rounds: %zu of ours, %zu of the command; %d words read\n", ours.size(), command.size(), wordsRead);
    }
    bench.stop();
    std::printf("Target: release to text on the clipboard within %.1fx the command's whole run on the same PNG, the\n"
                "same words read, and one recognition per capture: the program's processor time from the hot key\n"
                "until it is quiet again, past the background reader's %d ms delay, within %.1fx the command's.\n"
                "Ours counts from the moment before xdotool's button-up to the clipboard's change of owner, and\n"
                "includes the selection's %.0f ms of waits; the command runs with OMP_THREAD_LIMIT=1.\n",
        targetRatio, readerDelayMs, oneRecognitionCpu, selectionWaitsMs);
    return 0;
}
