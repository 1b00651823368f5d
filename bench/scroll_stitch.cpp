// Scrolling capture: speed of matching and stitching one frame, peak memory of a tall capture, and
// the share of random synthetic scrolls that come back pixel for pixel.
//
//   bench_scroll_stitch            all figures
//   bench_scroll_stitch --verbose  also lists every scroll that was not reconstructed exactly

#include "../Tests/Support/SyntheticScrollPage.h"

#include "FramewrightPixels/Scrolling/ScrollCaptureSession.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <random>
#include <tuple>
#include <vector>

using namespace SyntheticScroll;

namespace {

// Every generator in this benchmark starts from this number, so a repeated run draws the same
// pages and offsets. Changing it changes all three measurements, and new figures can no longer be
// set beside old ones.
constexpr quint64 accuracySeed = 20240612;
constexpr int accuracyScrolls = 200;
constexpr int memoryTargetRows = 30000;

// The speed, memory and accuracy runs all take their session from here, so that their figures
// describe the same matcher settings and the same limit.
ScrollCaptureSession newSession()
{
    return ScrollCaptureSession(ScrollMatcher(8, 80000000), 124);
}

// Takes its own copy because sorting would disturb the caller's order. The list must not be empty:
// with no values the even branch would index before the start.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Picks a measured value without interpolating: 29 times at p = 0.9 give index 26, the 27th
// smallest. The cap keeps p = 1 inside the list, which must not be empty.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Reads one kilobyte figure for this process, or -1 when the file cannot be opened or the field is
// absent. A line holds the name, a colon, padding, the number and a unit; the number is the first
// word after trimming.
qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole name match, not just the beginning of a longer one.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Composing writes into fresh memory, whose first touch costs what the machine's page faults cost.
double firstTouchMsPer100MB()
{
    const size_t bytes = size_t(100) << 20;
    QElapsedTimer timer;
    timer.start();
    // The vector zero-fills itself, so the pages are first touched in its constructor; the timer
    // has to be running before this line. The loop then writes once more to each 4096-byte step.
    std::vector<char> memory(bytes);
    for (size_t i = 0; i < bytes; i += 4096)
        memory[i] = char(i);
    return double(timer.nsecsElapsed()) / 1e6;
}

struct SpeedResult
{
    // Timed frames, one fewer than were asked for: a run of 30 reports 29.
    int frames = 0;
    double medianMs = 0;
    double p90Ms = 0;
    double composeMs = 0;
    qint64 height = 0;
};

// Frames of a page with a sticky header and footer, scrolled down by random steps of up to half
// the viewport; only ingest() is timed.
SpeedResult measureSpeed(int width, int height, int frames)
{
    // Adding the width gives each frame size a page of its own that is still the same on every
    // run.
    std::mt19937_64 rng(accuracySeed + quint64(width));
    Viewport viewport;
    viewport.height = height;
    viewport.header = height / 16;
    viewport.footer = height / 24;
    const Page page(width, height * (frames / 3 + 2), rng());
    const Scene scene(page, viewport, rng(), false);
    std::vector<int> offsets { 0 };
    while (int(offsets.size()) < frames) {
        // Steps run from an eighth of the body to just under half of it. With a body of 968 rows
        // that is 121 + (0 to 362), so 121 to 483 rows, and neighbouring frames keep more than
        // half the body in common.
        const int step = scene.body() / 8 + int(rng() % quint64(scene.body() / 2 - scene.body() / 8));
        // A step past the end is cut to the last offset; any frames after that repeat the same
        // position.
        offsets.push_back(std::min(offsets.back() + step, scene.maximumOffset()));
    }

    ScrollCaptureSession session = newSession();
    std::vector<double> times;
    QElapsedTimer timer;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // Rendered before the timer starts, so that drawing the synthetic page is not counted as
        // matching.
        const QImage frame = scene.frame(offsets[i], int(i));
        timer.start();
        session.ingest(frame);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (i > 0) // the first frame only starts the session
            times.push_back(ms);
    }
    SpeedResult result;
    result.frames = int(times.size());
    result.medianMs = median(times);
    result.p90Ms = percentile(times, 0.9);
    timer.start();
    const QImage tall = session.image();
    result.composeMs = double(timer.nsecsElapsed()) / 1e6;
    result.height = tall.height();
    return result;
}

// Runs in a child process of its own so that its peak is not mixed with the other measurements.
int memoryRun()
{
    const int width = 1920;
    const int height = 1080;
    Viewport viewport;
    viewport.height = height;
    viewport.header = 64;
    viewport.footer = 40;
    std::mt19937_64 rng(accuracySeed);
    const Page page(width, memoryTargetRows + height, rng());
    const Scene scene(page, viewport, rng(), false); // rendered row by row: the page is never held
    // Taken once the page and scene exist but before the session does, so the growth reported
    // later leaves their memory out.
    const qint64 baseline = statusKilobytes("VmRSS");

    ScrollCaptureSession session = newSession();
    int offset = 0;
    int frame = 0;
    for (;;) {
        session.ingest(scene.frame(offset, frame++));
        // Checked after the frame is ingested, so the frame at the very end of the page is
        // stitched before the loop stops.
        if (session.height() >= memoryTargetRows || offset == scene.maximumOffset())
            break;
        offset = std::min(offset + scene.body() / 2, scene.maximumOffset());
    }
    // VmHWM is a high-water mark that never falls, so it must be read before composing to tell the
    // stitching peak from the later one.
    const qint64 afterStitch = statusKilobytes("VmHWM");
    const QImage tall = session.image();
    const qint64 peak = statusKilobytes("VmHWM");
    // The parent process reads these six numbers by position: rows, baseline, stitching peak,
    // final peak, image size in kilobytes, frames. Keep the order in step with main, and print
    // nothing else to standard output in this mode.
    std::printf("%d %lld %lld %lld %lld %d\n", tall.height(), baseline, afterStitch, peak,
        (long long)(tall.sizeInBytes() / 1024), frame);
    return 0;
}

struct AccuracyCase
{
    int index;
    int width;
    int height;
    bool bands;
    bool animated;
    int frames;
    int refused;
    // Negative when the image matched; main counts a scroll as exact on that sign alone.
    int mismatchRow;
    QString firstError;
};

// The generator is shared and moves on with each call, so a scroll depends on all those before it.
// To repeat scroll 57, run 0 to 56 first.
AccuracyCase runScroll(int index, std::mt19937_64 &rng)
{
    static const int widths[] = { 480, 640, 800, 1024, 1280 };
    static const int heights[] = { 360, 480, 600, 720 };
    // Braces evaluate left to right, so the draws follow the field order; reordering the fields
    // would change every scroll.
    AccuracyCase c { index, widths[rng() % 5], heights[rng() % 4], rng() % 2 == 0, rng() % 4 == 0, 0, 0, -1, {} };
    Viewport viewport;
    viewport.height = c.height;
    if (c.bands) {
        viewport.header = 32 + int(rng() % 60);
        viewport.footer = int(rng() % 50);
    }
    const int body = viewport.height - viewport.header - viewport.footer;
    const int pageHeight = body * (3 + int(rng() % 6));
    const Page page(c.width, pageHeight, rng());
    if (c.animated) {
        const int w = 60 + int(rng() % 120);
        const int h = 40 + int(rng() % 80);
        // Placed in page rows, not viewport rows. The narrowest page, 480, exceeds the widest
        // patch, 179, so the modulus stays above zero.
        viewport.animated = QRect(int(rng() % quint64(c.width - w)), int(rng() % quint64(pageHeight - h)), w, h);
    }
    const Scene scene(page, viewport, rng());
    // Starts in the first third of the range, which leaves room to scroll up as well as down; the
    // + 1 avoids a modulus of zero.
    const int start = int(rng() % quint64(scene.maximumOffset() / 3 + 1));
    const std::vector<int> offsets = scrollOffsets(rng, start, scene.maximumOffset(), body / 2, 0.15, 60);

    ScrollCaptureSession session = newSession();
    int lowest = offsets.front();
    int highest = offsets.front();
    for (size_t i = 0; i < offsets.size(); ++i) {
        try {
            session.ingest(scene.frame(offsets[i], int(i)));
        } catch (const ScrollMatcherException &error) {
            ++c.refused;
            // Only the first refusal is kept, with its frame and offset; the others are just
            // counted.
            if (c.firstError.isEmpty())
                c.firstError = QStringLiteral("frame %1 (offset %2): %3")
                                   .arg(i)
                                   .arg(offsets[i])
                                   .arg(error.localizedDescription());
        }
        // Refused frames widen the range too, so the image is compared over all the ground the
        // scroll covered, not just the part that was accepted.
        lowest = std::min(lowest, offsets[i]);
        highest = std::max(highest, offsets[i]);
    }
    c.frames = int(offsets.size());
    c.mismatchRow = scene.firstMismatch(session.image(), lowest, highest);
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IONBF, 0);
    const QStringList args = app.arguments();
    // Has to come before any printing, since the parent splits the child's whole output into
    // numbers.
    if (args.contains(QStringLiteral("--memory-run")))
        return memoryRun();
    const bool verbose = args.contains(QStringLiteral("--verbose"));

    std::printf("Scrolling capture: match and stitch\n\n");
    std::printf("%-22s %8s %12s %10s %14s %14s\n", "frames", "count", "median (ms)", "p90 (ms)", "stitched rows",
        "compose (ms)");
    // 30 frames of 4K would pass the 80-megapixel limit of the stitched image.
    for (const auto &[w, h, frames] : { std::tuple(1920, 1080, 30), std::tuple(3840, 2160, 24) }) {
        const SpeedResult r = measureSpeed(w, h, frames);
        std::printf("%-22s %8d %12.2f %10.2f %14lld %14.1f\n", qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)),
            r.frames, r.medianMs, r.p90Ms, (long long)r.height, r.composeMs);
    }

    std::printf("(compose: new memory for the image; first touch of 100 MB takes %.0f ms on this machine)\n",
        firstTouchMsPer100MB());

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--memory-run") });
    child.waitForFinished(-1);
    const QList<QByteArray> m = child.readAllStandardOutput().trimmed().split(' ');
    // A child that died early leaves fewer fields (empty output splits into one), which leads to
    // the failure message.
    if (m.size() == 6) {
        const double mb = 1024.0;
        std::printf("\nPeak memory, 1920-wide capture of %s rows (%s frames of 1920 x 1080)\n", m[0].constData(),
            m[5].constData());
        std::printf("  resident before the session     %8.1f MB\n", m[1].toDouble() / mb);
        std::printf("  peak after stitching             %8.1f MB\n", m[2].toDouble() / mb);
        std::printf("  peak after composing the image   %8.1f MB  (the image itself: %.1f MB)\n", m[3].toDouble() / mb,
            m[4].toDouble() / mb);
        std::printf("  growth over the baseline         %8.1f MB\n", (m[3].toDouble() - m[1].toDouble()) / mb);
    } else {
        std::printf("\nPeak memory: the measuring run failed (%s)\n", child.readAllStandardError().constData());
    }

    // A new generator, so the accuracy figures do not depend on how many draws the speed runs
    // made.
    std::mt19937_64 rng(accuracySeed);
    int exact = 0;
    int framesTotal = 0;
    int refusedTotal = 0;
    std::vector<AccuracyCase> misses;
    for (int i = 0; i < accuracyScrolls; ++i) {
        const AccuracyCase c = runScroll(i, rng);
        framesTotal += c.frames;
        refusedTotal += c.refused;
        if (c.mismatchRow < 0)
            ++exact;
        else
            misses.push_back(c);
    }
    std::printf("\nAccuracy: %d random synthetic scrolls (seed %llu), %d frames, %d frames refused\n", accuracyScrolls,
        (unsigned long long)accuracySeed, framesTotal, refusedTotal);
    std::printf("  reconstructed pixel-exact        %d of %d = %.1f %%\n", exact, accuracyScrolls,
        100.0 * exact / accuracyScrolls);
    if (verbose) {
        for (const AccuracyCase &c : misses)
            std::printf("  miss #%d: %dx%d bands=%d animated=%d frames=%d refused=%d row=%d %s\n", c.index, c.width,
                c.height, c.bands, c.animated, c.frames, c.refused, c.mismatchRow, qPrintable(c.firstError));
    }
    // Misses and a failed memory run are only printed; the exit status does not reflect them.
    return 0;
}
