/*
 * Checks the row-at-a-time BitFlood, the EdgeMasks it reads and the prepared Searcher against
 * slower, plain code on random scenes. A pixel-by-pixel flood written here gives the expected
 * region, bounds and rejection counts, and its step rule, localTest, also gives the expected mask
 * bits. The random generators have constant seeds, so each run sees the same scenes and start
 * points.
 */
#include "FramewrightPixels/ObjectSnap/BitFlood.h"
#include "FramewrightPixels/ObjectSnap/EdgeMasks.h"
#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"
#include "FramewrightPixels/ObjectSnap/ObjectSnapSearcher.h"
#include "FramewrightPixels/ObjectSnap/PixelColour.h"

#include "SnapCanvas.h"

#include <QTest>

#include <cstring>
#include <vector>

using ObjectSnap::BitFlood;
using ObjectSnap::EdgeMasks;

namespace {

// The region flood written out plainly, pixel by pixel and depth first, as the reference.
struct ReferenceFlood
{
    // When this is set the other fields are zero or empty, because counts from a flood that stops
    // early would depend on the visiting order.
    bool exceeded = false;
    qint64 pixels = 0;
    PixelRect bounds;
    // Counts steps, not pixels: a pixel refused from two sides adds two, and a pixel refused from
    // one side may still join from another.
    qint64 edgeRejections = 0;
    qint64 driftRejections = 0;
};

bool within(const PixelGrid &grid, int ax, int ay, int bx, int by, int t)
{
    return ObjectSnap::Colour::within(grid.pixel(ax, ay), grid.pixel(bx, by), t);
}

// Decides whether the region may step from (px, py) by (dx, dy): the new pixel must be within t of
// the current one and of up to two pixels behind it in the same line. Pixels behind that lie
// outside the grid are skipped: stepping right from x = 1 compares pixel 2 with 1 and 0 only. The
// new pixel itself is read unchecked, so callers must test containsPixel for it first.
bool localTest(const PixelGrid &grid, int px, int py, int dx, int dy, int t)
{
    const int nx = px + dx, ny = py + dy;
    if (!within(grid, nx, ny, px, py, t))
        return false;
    if (!grid.containsPixel(px - dx, py - dy))
        return true;
    if (!within(grid, nx, ny, px - dx, py - dy, t))
        return false;
    return !grid.containsPixel(px - 2 * dx, py - 2 * dy) || within(grid, nx, ny, px - 2 * dx, py - 2 * dy, t);
}

// Grows the region from (sx, sy) with a stack. A pixel is marked and counted when it is pushed, so
// it cannot be pushed twice.
ReferenceFlood referenceFlood(const PixelGrid &grid, int sx, int sy, int t, qint64 limit)
{
    std::vector<char> seen(size_t(grid.pixelCount()), 0);
    std::vector<std::pair<int, int>> stack { { sx, sy } };
    seen[size_t(sy * grid.width() + sx)] = 1;
    ReferenceFlood flood;
    flood.pixels = 1;
    flood.bounds = { sx, sy, sx + 1, sy + 1 };
    while (!stack.empty()) {
        // Each push leads to another pass through this check, since the stack is then not empty. A
        // region of exactly limit pixels is accepted, and a limit of 0 refuses even the seed
        // pixel.
        if (flood.pixels > limit)
            return ReferenceFlood { true, 0, {}, 0, 0 };
        const auto [x, y] = stack.back();
        stack.pop_back();
        flood.bounds = flood.bounds.united({ x, y, x + 1, y + 1 });
        const int steps[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
        for (const auto &step : steps) {
            const int nx = x + step[0], ny = y + step[1];
            if (!grid.containsPixel(nx, ny) || seen[size_t(ny * grid.width() + nx)])
                continue;
            // The order matters: a step that fails the local test counts as an edge rejection even
            // if it has also drifted too far. Drift is measured from the seed pixel, with three
            // times the level allowed, so 21 for level 7.
            if (!localTest(grid, x, y, step[0], step[1], t))
                ++flood.edgeRejections;
            else if (!within(grid, nx, ny, sx, sy, 3 * t))
                ++flood.driftRejections;
            else {
                seen[size_t(ny * grid.width() + nx)] = 1;
                stack.emplace_back(nx, ny);
                ++flood.pixels;
            }
        }
    }
    return flood;
}

} // namespace

class RegionFloodTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowFloodMatchesTheReference()
    {
        // The row-bitset flood finds the same region, size, bounds and boundary rejections as the
        // depth-first flood; the edge rejections it cannot place lie within its inner failures.
        QRandomGenerator random(4242);
        const std::vector<int> levels { 1, 2, 7, 40 };
        int compared = 0, withInnerFailures = 0, exceeded = 0;
        for (int round = 0; round < 40; ++round) {
            const int width = 1 + random.bounded(round % 4 == 0 ? 200 : 90);
            const int height = 1 + random.bounded(round % 4 == 0 ? 140 : 70);
            SnapCanvas canvas(width, height);
            canvas.randomScene(random);
            const PixelGrid grid = canvas.grid();
            const EdgeMasks masks(grid, levels);
            BitFlood flood(width, height);
            for (int i = 0; i < 30; ++i) {
                const int x = random.bounded(width), y = random.bounded(height);
                const int t = levels[size_t(random.bounded(int(levels.size())))];
                // About a quarter of the floods get a random limit from 0 to the whole area; the
                // others cannot exceed theirs.
                const qint64 limit = random.bounded(4) == 0 ? random.bounded(width * height + 1) : width * height;
                const ReferenceFlood expected = referenceFlood(grid, x, y, t, limit);
                const BitFlood::Result found = flood.run(grid, masks, masks.slot(t), x, y, t, limit);
                // Following the depth-first order over the region meets exactly the flood's edge
                // rejections; asked about a threshold, it answers on the right side of it.
                const qint64 total = found.innerFailures;
                const qint64 met = found.exceeded ? 0 : flood.orderedInnerFailures(masks, masks.slot(t), x, y);
                // With a total of 3 the threshold is 0 to 4, so it can also lie above the highest
                // possible count.
                const qint64 threshold = random.bounded(int(total) + 2);
                const qint64 side
                    = found.exceeded ? 0 : flood.orderedInnerFailures(masks, masks.slot(t), x, y, threshold, total);
                // The ordered counts follow the region of the last run, so they come before the
                // reset. The reset comes before the checks, so that an exceeded flood, which skips
                // the rest, is cleared too.
                flood.reset();
                const QByteArray where
                    = QStringLiteral("round %1, seed %2, %3, level %4").arg(round).arg(x).arg(y).arg(t).toUtf8();
                QVERIFY2(found.exceeded == expected.exceeded, where.constData());
                if (expected.exceeded) {
                    ++exceeded;
                    continue;
                }
                ++compared;
                withInnerFailures += found.innerFailures > 0 ? 1 : 0;
                QVERIFY2(found.pixels == expected.pixels, where.constData());
                QVERIFY2(found.bounds == expected.bounds, where.constData());
                QVERIFY2(found.driftRejections == expected.driftRejections, where.constData());
                QVERIFY2(found.edgeRejections <= expected.edgeRejections, where.constData());
                QVERIFY2(expected.edgeRejections <= found.edgeRejections + found.innerPairs, where.constData());
                QVERIFY2(found.innerPairs <= found.innerFailures, where.constData());
                // The bounds above leave a range for the rejections that depend on the visiting
                // order; the count met along the depth-first order must close it exactly.
                QVERIFY2(expected.edgeRejections == found.edgeRejections + met, where.constData());
                QVERIFY2((side >= threshold) == (met >= threshold), where.constData());
            }
        }
        // The scenes must reach every case.
        qInfo("%d floods compared, %d with inner failures, %d over the limit", compared, withInnerFailures, exceeded);
        QVERIFY(compared > 600 && withInnerFailures > 50 && exceeded > 20);
    }

    void masksMatchTheLocalTest()
    {
        QRandomGenerator random(99);
        SnapCanvas canvas(70, 45);
        canvas.randomScene(random);
        const PixelGrid grid = canvas.grid();
        const std::vector<int> levels { 0, 3, 13, 255 };
        const EdgeMasks masks(grid, levels);
        QCOMPARE(masks.slot(5), -1);
        const int steps[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
        for (int y = 0; y < grid.height(); ++y) {
            for (int x = 0; x < grid.width(); ++x) {
                // The first bit of each 64-bit word is expected to be clear even where a left
                // neighbour exists, as at x = 64. Three bytes per pixel are compared, so the
                // fourth cannot make neighbours differ.
                const bool same = x % 64 != 0 && std::memcmp(grid.pixel(x, y), grid.pixel(x - 1, y), 3) == 0;
                QCOMPARE(bool((masks.sameAsLeft(y, x / 64) >> (x % 64)) & 1), same);
                if (x % 64 == 0)
                    QCOMPARE(std::memcmp(masks.firstPixel(y, x / 64), grid.pixel(x, y), 4), 0);
            }
        }
        for (const int t : levels) {
            for (int y = 0; y < grid.height(); ++y) {
                for (int x = 0; x < grid.width(); ++x) {
                    for (int direction = 0; direction < 4; ++direction) {
                        const int dx = steps[direction][0], dy = steps[direction][1];
                        // A step off the grid must give a clear bit, and localTest may not be
                        // asked about it, so containsPixel comes first.
                        const bool expected = grid.containsPixel(x + dx, y + dy) && localTest(grid, x, y, dx, dy, t);
                        QCOMPARE(masks.passes(masks.slot(t), EdgeMasks::Direction(direction), x, y), expected);
                        QCOMPARE(
                            bool((masks.word(masks.slot(t), EdgeMasks::Direction(direction), y, x / 64) >> (x % 64))
                                & 1),
                            expected);
                    }
                }
            }
        }
    }

    void preparedSearchesMatchPlainOnes()
    {
        // Whole searches over scenes with large regions: the prepared searcher, which floods large
        // regions a row at a time, answers exactly as the plain pixel-by-pixel search.
        QRandomGenerator random(777);
        for (int round = 0; round < 12; ++round) {
            const int width = 120 + random.bounded(300);
            const int height = 90 + random.bounded(200);
            SnapCanvas canvas(width, height);
            canvas.randomScene(random);
            const PixelGrid grid = canvas.grid();
            ObjectSnap::SearchLimits limits = ObjectSnap::SearchLimits::forSelection(width, height, 1.0);
            if (round % 3 == 1)
                limits.maximumPixels = width * height;
            // One searcher answers all 20 points of a round, so anything left over from one search
            // would show up in the next.
            ObjectSnap::Searcher searcher(grid, limits);
            for (int i = 0; i < 20; ++i) {
                const int x = random.bounded(width), y = random.bounded(height);
                QCOMPARE(searcher.object(x, y), ObjectSnap::object(x, y, grid, ObjectSnap::objectLevels, limits));
            }
        }
    }
};

QTEST_GUILESS_MAIN(RegionFloodTest)
#include "tst_regionflood.moc"
