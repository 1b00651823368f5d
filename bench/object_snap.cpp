// Object snapping on a 3840 × 2160 desktop-like still: the one-off preparation of the still, the
// time of a search at 1,000 pointer positions, and the peak memory of the process.

#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"
#include "FramewrightPixels/ObjectSnap/ObjectSnapSearcher.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The pointer moves on: a search answers well within a frame, and never stalls one.
constexpr double searchMedianTargetMs = 4;
constexpr double searchWorstTargetMs = 16;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ru_maxrss is a high-water mark, in kilobytes on Linux: it does not fall when memory is freed. A
// reading therefore covers everything up to its moment, and where main takes it decides what it
// includes.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Letter-like shapes in lines: rings, bars, arches and hooks with gaps between words.
void paintText(QPainter &painter, QRandomGenerator &random, const QRect &area, int size, const QColor &ink)
{
    // Proportions in whole pixels: size 22 gives a stroke of 3, an advance of 16 and a line height
    // of 35. The lower bound of 1 keeps strokes visible at sizes below 7.
    const int stroke = std::max(1, size / 7);
    const int advance = size * 3 / 4;
    const int lineHeight = size * 16 / 10;
    // QRect::bottom() is top + height - 1, and a line is drawn when its full size fits within
    // that. The 26 pixel high window title at size 22 gets one line: 22 <= 25 holds, but a second
    // line would start at 35.
    for (int top = area.top(); top + size <= area.bottom(); top += lineHeight) {
        int x = area.left();
        // The right edge is ragged: a line ends somewhere between 55% and 100% of the area's
        // width.
        const int lineEnd = area.left() + int(area.width() * (0.55 + 0.45 * random.generateDouble()));
        while (x + advance < lineEnd) {
            // Words are 2 to 9 letters long; the second condition of the loop below cuts a word
            // off at the line's end rather than let it run over.
            const int word = 2 + random.bounded(8);
            for (int i = 0; i < word && x + advance < lineEnd; ++i, x += advance) {
                const int w = advance - std::max(2, size / 6);
                // About one letter in four is 1.3 times as tall and grows upwards from the shared
                // baseline. At size 22 it is 28 tall and starts 6 pixels above top, still clear of
                // the previous line, which ended 13 pixels above.
                const int tall = random.bounded(4) == 0 ? size * 13 / 10 : size;
                const int y = top + size - tall;
                switch (random.bounded(5)) {
                case 0: // o
                    painter.fillRect(x, y, w, stroke, ink);
                    painter.fillRect(x, y + tall - stroke, w, stroke, ink);
                    painter.fillRect(x, y, stroke, tall, ink);
                    painter.fillRect(x + w - stroke, y, stroke, tall, ink);
                    break;
                case 1: // l
                    painter.fillRect(x + w / 2, y, stroke, tall, ink);
                    break;
                case 2: // n
                    painter.fillRect(x, y, stroke, tall, ink);
                    painter.fillRect(x, y, w, stroke, ink);
                    painter.fillRect(x + w - stroke, y, stroke, tall, ink);
                    break;
                case 3: // L
                    painter.fillRect(x, y, stroke, tall, ink);
                    painter.fillRect(x, y + tall - stroke, w, stroke, ink);
                    break;
                default: // e
                    painter.fillRect(x, y, w, stroke, ink);
                    painter.fillRect(x, y + tall / 2, w, stroke, ink);
                    painter.fillRect(x, y + tall - stroke, w, stroke, ink);
                    painter.fillRect(x, y, stroke, tall, ink);
                    break;
                }
            }
            x += advance;
        }
    }
}

// A photograph: smooth colour fields with grain.
void paintPhoto(QImage &image, QRandomGenerator &random, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const double u = double(x - area.left()) / area.width();
            const double v = double(y - area.top()) / area.height();
            // One grain value from -9 to 9 is shared by the three channels, so it changes
            // brightness rather than hue. With it red stays within 21 to 219, green 41 to 219 and
            // blue 31 to 189; the clamp below comes into play only if these amplitudes grow.
            const int grain = random.bounded(-9, 10);
            const int r = int(120 + 90 * std::sin(u * 7 + v * 3)) + grain;
            const int g = int(130 + 80 * std::sin(u * 4 - v * 5 + 1)) + grain;
            const int b = int(110 + 70 * std::cos(u * 3 + v * 9)) + grain;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
}

void paintWindow(QPainter &painter, QRandomGenerator &random, const QRect &frame, const QColor &body)
{
    // Each rectangle is the frame grown by i and moved 4 right and 6 down. The nearly transparent
    // layers add up where they overlap, so the shadow is darkest near the frame and fades out 4
    // pixels to the left, 2 above, 12 to the right and 14 below.
    for (int i = 1; i <= 8; ++i) // a soft shadow
        painter.fillRect(frame.adjusted(-i + 4, -i + 6, i + 4, i + 6), QColor(0, 0, 0, 10));
    painter.fillRect(frame, QColor(190, 190, 195));
    painter.fillRect(frame.adjusted(1, 1, -1, -1), body);
    const QRect title(frame.left() + 1, frame.top() + 1, frame.width() - 2, 56);
    painter.fillRect(title, QColor(236, 236, 238));
    for (int i = 0; i < 3; ++i)
        painter.fillRect(title.left() + 24 + i * 36, title.top() + 18, 22, 22, QColor(220 - i * 60, 90 + i * 50, 80));
    paintText(painter, random, QRect(title.center().x() - 200, title.top() + 16, 400, 26), 22, QColor(60, 60, 60));
}

QImage desktop()
{
    // The fixed seed gives the same still on every run. The painting calls below share this
    // generator, so adding, removing or reordering one that draws numbers changes the text and
    // grain painted after it.
    QRandomGenerator random(2160);
    QImage image(3840, 2160, QImage::Format_RGB32);
    // A slow vertical gradient wallpaper: large floods that drift.
    for (int y = 0; y < image.height(); ++y) {
        // t rises from 0 to 59 in steps of 36 rows, so neighbouring bands differ by one level in
        // each channel.
        const int t = y * 60 / image.height();
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + image.width(), qRgb(40 + t, 70 + t, 110 + t));
    }
    QPainter painter(&image);
    // Desktop icons with labels.
    for (int i = 0; i < 6; ++i) {
        painter.fillRect(3600, 80 + i * 220, 128, 128, QColor(230, 200 - i * 20, 90 + i * 25));
        paintText(painter, random, QRect(3590, 220 + i * 220, 160, 30), 20, Qt::white);
    }

    // A browser: toolbar with icons and a field, a sidebar, cards with text.
    const QRect browser(120, 100, 2200, 1500);
    paintWindow(painter, random, browser, Qt::white);
    painter.fillRect(browser.left() + 1, browser.top() + 57, browser.width() - 2, 80, QColor(245, 246, 248));
    for (int i = 0; i < 8; ++i)
        painter.fillRect(browser.left() + 30 + i * 64, browser.top() + 80, 36, 36, QColor(90, 100, 120));
    painter.fillRect(browser.left() + 600, browser.top() + 72, 1200, 52, Qt::white);
    paintText(painter, random, QRect(browser.left() + 630, browser.top() + 84, 700, 30), 24, QColor(40, 40, 40));
    painter.fillRect(browser.left() + 1, browser.top() + 137, 420, browser.height() - 138, QColor(242, 242, 247));
    paintText(painter, random, QRect(browser.left() + 40, browser.top() + 180, 340, 1200), 22, QColor(50, 50, 60));
    paintText(painter, random, QRect(browser.left() + 520, browser.top() + 180, 1500, 140), 64, QColor(20, 20, 30));
    for (int i = 0; i < 3; ++i) {
        const QRect card(browser.left() + 520 + i * 540, browser.top() + 400, 500, 420);
        painter.fillRect(card.adjusted(-1, -1, 1, 1), QColor(215, 218, 225));
        painter.fillRect(card, QColor(250, 250, 252));
        painter.fillRect(card.left() + 30, card.bottom() - 90, 200, 60, QColor(0, 120, 255));
        paintText(painter, random, card.adjusted(30, 30, -30, -120), 26, QColor(40, 40, 50));
    }
    paintText(painter, random, QRect(browser.left() + 520, browser.top() + 900, 1600, 560), 28, QColor(30, 30, 30));

    // A photo viewer.
    const QRect viewer(2000, 700, 1600, 1100);
    // The viewer overlaps the browser's right side, and the terminal later its lower part: the
    // painting order is the stacking order of the windows.
    paintWindow(painter, random, viewer, QColor(28, 28, 30));
    // paintPhoto writes straight into the scan lines, so the painter is ended first and begun
    // again afterwards.
    painter.end();
    paintPhoto(image, random, QRect(viewer.left() + 40, viewer.top() + 100, 1520, 950));
    painter.begin(&image);

    // A terminal with light text on dark.
    const QRect terminal(400, 1300, 1500, 700);
    paintWindow(painter, random, terminal, QColor(30, 32, 38));
    paintText(painter, random, terminal.adjusted(30, 80, -30, -30), 24, QColor(200, 220, 200));

    // The dock.
    painter.fillRect(900, 2050, 2040, 100, QColor(70, 70, 80, 200));
    for (int i = 0; i < 16; ++i)
        painter.fillRect(930 + i * 125, 2062, 96, 76, QColor(60 + i * 10, 200 - i * 8, 120 + i * 6));
    painter.end();
    return image;
}

struct Spread
{
    double median, p90, p99, worst;
};

// Sorts its own copy, so the caller's order is kept. The list must not be empty: size() - 1 would
// wrap round and back() has no element. With 1,000 times the indices are 500, 900 and 990; the min
// keeps a share of 1 inside the list.
Spread spreadOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at
        = [&](double share) { return times[std::min(times.size() - 1, size_t(share * double(times.size())))]; };
    return { at(0.5), at(0.9), at(0.99), times.back() };
}

// Processor time of the calling thread alone. Time spent waiting is not in it, so a wall time well
// above it means that the thread was held up rather than computing.
double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The one-minute average, or -1 where the system cannot give it.
double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

// The cost of touching fresh memory for the first time on this machine: in virtual machines it can
// dwarf the work of a search, so the figure puts the preparation times in proportion.
double firstTouchMillisecondsPer64MiB()
{
    const size_t size = size_t(64) << 20;
    char *memory = static_cast<char *>(std::malloc(size));
    if (!memory)
        return -1;
    const Clock::time_point start = Clock::now();
    // One write per 4096 bytes, 16,384 in all, is enough to touch each 4 KiB page; filling every
    // byte would add the cost of the writing itself.
    for (size_t i = 0; i < size; i += 4096)
        memory[i] = char(i >> 12);
    asm volatile("" : : "r"(memory) : "memory"); // the pages must really be written
    const double time = millisecondsSince(start);
    std::free(memory);
    return time;
}

} // namespace

int main()
{
    const long baseline = peakKilobytes();
    const double loadBefore = loadAverage();
    const Clock::time_point paintStart = Clock::now();
    const QImage still = desktop();
    const double paintTime = millisecondsSince(paintStart);

    // Seeded separately from the still, so the positions are the same on every run and for both
    // scales.
    QRandomGenerator random(1000);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 1000; ++i)
        points.emplace_back(random.bounded(still.width()), random.bounded(still.height()));

    std::printf("Object snapping on a %d x %d desktop-like still: windows, text, a photograph, a shaded\n"
                "wallpaper with soft shadows (synthetic, painted in %.0f ms); 1,000 random pointer positions.\n\n",
        still.width(), still.height(), paintTime);
    std::printf("%-5s %-20s %-24s %-44s %s\n", "scale", "limits", "preparation (ms)", "search wall time (ms)",
        "search CPU time (ms)");
    std::printf("%-5s %-20s %7s %7s %8s %10s %10s %10s %10s %10s %10s %8s\n", "", "side/pixels/rim", "grid", "search",
        "total", "median", "p90", "p99", "worst", "median", "worst", "found");
    double worstMedian = 0, worstSearch = 0;
    for (const double scale : { 2.0, 1.0 }) {
        const Clock::time_point gridStart = Clock::now();
        // The searcher takes the grid over by move below, so each scale builds its own from the
        // still.
        std::optional<PixelGrid> grid = PixelGrid::fromImage(still);
        if (!grid)
            return 1;
        const double gridTime = millisecondsSince(gridStart);
        const Clock::time_point searcherStart = Clock::now();
        // Reads the grid's size, so it has to come before the move.
        const ObjectSnap::SearchLimits limits
            = ObjectSnap::SearchLimits::forSelection(grid->width(), grid->height(), scale);
        ObjectSnap::Searcher searcher(std::move(*grid), limits);
        const double searcherTime = millisecondsSince(searcherStart);

        std::vector<double> wall, cpu;
        int found = 0;
        for (const auto &[x, y] : points) {
            // The CPU readings lie outside the wall readings, so the clock calls in between are
            // counted as CPU time but not as search time.
            const double cpuStart = threadMilliseconds();
            const Clock::time_point start = Clock::now();
            const std::optional<PixelRect> object = searcher.object(x, y);
            wall.push_back(millisecondsSince(start));
            cpu.push_back(threadMilliseconds() - cpuStart);
            found += object ? 1 : 0;
        }
        const Spread w = spreadOf(wall);
        worstMedian = std::max(worstMedian, w.median);
        worstSearch = std::max(worstSearch, w.worst);
        const Spread c = spreadOf(cpu);
        char limitText[64];
        std::snprintf(limitText, sizeof limitText, "%d/%lld/%d", limits.minimumSide,
            static_cast<long long>(limits.maximumPixels), limits.rim);
        std::printf("%-5.1f %-20s %7.1f %7.1f %8.1f %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %4d/%zu\n", scale,
            limitText, gridTime, searcherTime, gridTime + searcherTime, w.median, w.p90, w.p99, w.worst, c.median,
            c.worst, found, points.size());
    }
    // Read before the first-touch test, whose 64 MiB could raise the mark.
    const long peak = peakKilobytes();
    const double firstTouch = firstTouchMillisecondsPer64MiB();
    std::printf("\nPeak memory (ru_maxrss): %.1f MiB for the process; %.1f MiB before the still was painted.\n",
        double(peak) / 1024.0, double(baseline) / 1024.0);
    std::printf("Machine: load average %.1f before, %.1f after; first touch of 64 MiB of fresh memory: %.0f ms.\n",
        loadBefore, loadAverage(), firstTouch);
    // The verdict is printed only: a missed target still ends with status 0, and status 1 is left
    // for a still that gives no grid.
    const bool met = worstMedian < searchMedianTargetMs && worstSearch < searchWorstTargetMs;
    std::printf("Target: search median under %.0f ms, worst under %.0f ms, at both scales: %.2f and %.2f ms: %s\n",
        searchMedianTargetMs, searchWorstTargetMs, worstMedian, worstSearch, met ? "met" : "NOT met");
    return 0;
}
