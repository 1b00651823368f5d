/*
 * Tests three tools that work on a rectangle of a grid: trim cuts smooth bands off its sides, grow
 * extends it over nearby content, and colours samples how varied it is. Painted grids give the
 * rules cases with known numbers. referenceTrim and referenceGrow restate the first two tools
 * pixel by pixel, and toolsMatchThePlainReference holds the real ones against them on random
 * scenes. A change to the rules of trim or grow therefore has to be made in its reference too, or
 * that comparison fails.
 */
#include "FramewrightPixels/ObjectSnap/ColourStatistics.h"
#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"

#include "SnapCanvas.h"

#include <QTest>

using ObjectSnap::ColourStatistics;

Q_DECLARE_METATYPE(ColourStatistics)

namespace {

// A black 5 × 4 block at columns 4–8, rows 3–6 of a white 12 × 10 grid.
PixelGrid blockGrid()
{
    SnapCanvas canvas(12, 10);
    canvas.fill({ 4, 3, 9, 7 }, SnapCanvas::black);
    return canvas.grid();
}

// Content whose rows and columns are never even: a one-pixel checkerboard.
void paintTextRows(SnapCanvas &canvas, const PixelRect &rect)
{
    // Black falls where x + y is even, counted from the grid's origin and not from the
    // rectangle's, and the other pixels keep their colour. On a white canvas, a row or column span
    // of two or more of these pixels holds both colours.
    for (int y = rect.minY; y < rect.maxY; ++y)
        for (int x = rect.minX; x < rect.maxX; ++x)
            if ((x + y) % 2 == 0)
                canvas.set(x, y, SnapCanvas::black);
}

// The rectangle tools written out plainly, one pixel and one column at a time, as the reference.
bool near(const PixelGrid &grid, int ax, int ay, int bx, int by, int t)
{
    const uchar *a = grid.pixel(ax, ay);
    const uchar *b = grid.pixel(bx, by);
    // Red, green and blue must each be within t; alpha is not looked at. The bytes are widened to
    // int before the subtraction, so a difference cannot wrap around. With a negative t nothing is
    // near, not even a pixel to itself.
    return std::abs(a[0] - b[0]) <= t && std::abs(a[1] - b[1]) <= t && std::abs(a[2] - b[2]) <= t;
}

// Cuts lines from the top, bottom, left and right in turn. A line goes if it is smooth, each pixel
// near the next, and its first pixel is near that of the line cut just before it. Slow gradients
// are therefore cut away, while a jump between two flat lines ends the cut. The answer is nullopt
// when nothing is left.
std::optional<PixelRect> referenceTrim(const PixelRect &rect, const PixelGrid &grid, int t)
{
    const PixelRect r { std::max(rect.minX, 0), std::max(rect.minY, 0), std::min(rect.maxX, grid.width()),
        std::min(rect.maxY, grid.height()) };
    if (r.isEmpty())
        return std::nullopt;
    // Neighbours are compared, not every pixel with the first, so the ends of a smooth row may
    // differ by more than t. A row of one pixel is smooth.
    const auto rowSmooth = [&](int y) {
        for (int x = r.minX; x + 1 < r.maxX; ++x)
            if (!near(grid, x, y, x + 1, y, t))
                return false;
        return true;
    };
    const auto columnSmooth = [&](int x) {
        for (int y = r.minY; y + 1 < r.maxY; ++y)
            if (!near(grid, x, y, x, y + 1, t))
                return false;
        return true;
    };
    int top = r.minY;
    while (top < r.maxY && rowSmooth(top) && (top == r.minY || near(grid, r.minX, top, r.minX, top - 1, t)))
        ++top;
    int bottom = r.maxY;
    while (bottom > top && rowSmooth(bottom - 1)
        && (bottom - 1 == r.maxY - 1 || near(grid, r.minX, bottom - 1, r.minX, bottom, t)))
        --bottom;
    int left = r.minX;
    // Columns are judged over the full height from r.minY to r.maxY, not just between top and
    // bottom, so the result of the row cuts has no influence on the column cuts.
    while (left < r.maxX && columnSmooth(left) && (left == r.minX || near(grid, left, r.minY, left - 1, r.minY, t)))
        ++left;
    int right = r.maxX;
    while (right > left && columnSmooth(right - 1)
        && (right - 1 == r.maxX - 1 || near(grid, right - 1, r.minY, right, r.minY, t)))
        --right;
    if (right - left < 1 || bottom - top < 1)
        return std::nullopt;
    return PixelRect { left, top, right, bottom };
}

// Pushes the sides outwards over uneven lines that lie within the gap, going up, down, left and
// right until a whole pass changes nothing. The line checks read r by reference, so each walk
// judges its lines over the rectangle as the walks before it left it. An area above maximumPixels
// ends the growth with nullopt.
std::optional<PixelRect> referenceGrow(
    const PixelRect &rect, const PixelGrid &grid, int gapX, int gapY, int t, qint64 maximumPixels)
{
    PixelRect r { std::max(rect.minX, 0), std::max(rect.minY, 0), std::min(rect.maxX, grid.width()),
        std::min(rect.maxY, grid.height()) };
    // Only a rectangle that is inside out after clamping is refused. One of zero width or height
    // goes on, since it can still grow along its other direction.
    if (r.minX > r.maxX || r.minY > r.maxY)
        return std::nullopt;
    // Here every pixel is compared with the first of its line, so a gradient that counts as smooth
    // for trimming is uneven once it drifts by more than t.
    const auto rowEven = [&](int y) {
        for (int x = r.minX; x < r.maxX; ++x)
            if (!near(grid, x, y, r.minX, y, t))
                return false;
        return true;
    };
    const auto columnEven = [&](int x) {
        for (int y = r.minY; y < r.maxY; ++y)
            if (!near(grid, x, y, x, r.minY, t))
                return false;
        return true;
    };
    // Steps outwards and returns the furthest uneven line met before gap even lines in a row, or
    // −1 if there was none. An uneven line resets the count: with a gap of 3, two blank lines
    // followed by text are crossed, while three blank lines end the walk.
    const auto walk = [](int start, int step, int limit, int gap, const auto &isEven) {
        int found = -1, evens = 0;
        for (int line = start; line >= 0 && line < limit; line += step) {
            if (isEven(line)) {
                if (++evens >= gap)
                    break;
            } else {
                found = line;
                evens = 0;
            }
        }
        return found;
    };
    // A pass that moved a side calls for another, because longer lines take in new pixels and one
    // that was even before may now be uneven.
    for (;;) {
        bool moved = false;
        int found;
        // A gap below 1 switches the direction off. The check is needed because walk would still
        // take in uneven lines that touch the side.
        if (r.minY >= 1 && gapY >= 1 && (found = walk(r.minY - 1, -1, grid.height(), gapY, rowEven)) >= 0)
            r.minY = found, moved = true;
        if (r.maxY < grid.height() && gapY >= 1 && (found = walk(r.maxY, 1, grid.height(), gapY, rowEven)) >= 0)
            r.maxY = found + 1, moved = true;
        if (r.minX >= 1 && gapX >= 1 && (found = walk(r.minX - 1, -1, grid.width(), gapX, columnEven)) >= 0)
            r.minX = found, moved = true;
        if (r.maxX < grid.width() && gapX >= 1 && (found = walk(r.maxX, 1, grid.width(), gapX, columnEven)) >= 0)
            r.maxX = found + 1, moved = true;
        // The area is measured before the loop can return, so a rectangle that did not move is
        // held to the limit too. The cast makes the product 64 bits wide.
        if (qint64(r.width()) * r.height() > maximumPixels)
            return std::nullopt;
        if (!moved)
            return r;
    }
}

} // namespace

class RectangleToolsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trimBlock_data()
    {
        QTest::addColumn<PixelRect>("rect");
        QTest::addColumn<std::optional<PixelRect>>("expected");
        QTest::newRow("whole grid") << PixelRect { 0, 0, 12, 10 } << std::optional<PixelRect>(PixelRect { 4, 3, 9, 7 });
        QTest::newRow("inside the block") << PixelRect { 5, 4, 7, 6 } << std::optional<PixelRect>();
        QTest::newRow("over the edges") << PixelRect { -5, -5, 30, 30 }
                                        << std::optional<PixelRect>(PixelRect { 4, 3, 9, 7 });
        QTest::newRow("wholly outside") << PixelRect { 20, 20, 30, 30 } << std::optional<PixelRect>();
        QTest::newRow("inside out") << PixelRect { 9, 7, 4, 3 } << std::optional<PixelRect>();
        QTest::newRow("crossing one edge")
            << PixelRect { 6, 0, 12, 10 } << std::optional<PixelRect>(PixelRect { 6, 3, 9, 7 });
        QTest::newRow("white corner") << PixelRect { 0, 0, 4, 3 } << std::optional<PixelRect>();
        QTest::newRow("one pixel of block") << PixelRect { 4, 3, 5, 4 } << std::optional<PixelRect>();
    }

    void trimBlock()
    {
        QFETCH(PixelRect, rect);
        QFETCH(std::optional<PixelRect>, expected);
        QCOMPARE(ObjectSnap::trim(rect, blockGrid(), 13), expected);
    }

    void trimBands()
    {
        // A uniform grid holds no content.
        QCOMPARE(ObjectSnap::trim({ 0, 0, 12, 10 }, SnapCanvas(12, 10).grid(), 13), std::nullopt);

        // A horizontal gradient whose neighbours differ by 5 is cut away although its ends differ by 195.
        SnapCanvas gradient(40, 10);
        for (int x = 0; x < 40; ++x)
            gradient.fill({ x, 0, x + 1, 10 }, { 5 * x, 5 * x, 5 * x });
        QCOMPARE(ObjectSnap::trim({ 0, 0, 40, 10 }, gradient.grid(), 13), std::nullopt);
        // At tolerance 4 every column step is an edge; only the outermost columns, smooth on their own,
        // are cut.
        QCOMPARE(ObjectSnap::trim({ 0, 0, 40, 10 }, gradient.grid(), 4), std::optional<PixelRect>({ 1, 0, 39, 10 }));

        // A line across the gradient cannot be cut.
        gradient.fill({ 17, 0, 18, 10 }, { 255, 0, 0 });
        // Red 255 against the neighbours' 80 and 90 breaks every row, so no row is cut, and the
        // column cuts stop at the line from both sides.
        QCOMPARE(ObjectSnap::trim({ 0, 0, 40, 10 }, gradient.grid(), 13), std::optional<PixelRect>({ 17, 0, 18, 10 }));

        // A stripe of another colour across the rectangle stays; the bands before and after it go.
        SnapCanvas stripes(10, 10, { 200, 0, 0 });
        stripes.fill({ 0, 4, 10, 6 }, { 0, 0, 200 });
        // Row 4 is smooth in itself, but its first pixel is far from that of row 3, which ends the
        // top cut. Every column crosses the stripe, so none is cut.
        QCOMPARE(ObjectSnap::trim({ 0, 0, 10, 10 }, stripes.grid(), 13), std::optional<PixelRect>({ 0, 4, 10, 6 }));
    }

    void trimColumnsSpanTheWholeHeight()
    {
        // The dot at row 0 ends the left cut at its column although the top cut already removed row 0.
        SnapCanvas canvas(10, 10);
        canvas.set(2, 0, SnapCanvas::black);
        canvas.fill({ 5, 3, 8, 8 }, SnapCanvas::black);
        QCOMPARE(ObjectSnap::trim({ 0, 0, 10, 10 }, canvas.grid(), 13), std::optional<PixelRect>({ 2, 0, 8, 8 }));
        QCOMPARE(ObjectSnap::trim({ 0, 1, 10, 10 }, canvas.grid(), 13), std::optional<PixelRect>({ 5, 3, 8, 8 }));
    }

    void trimTinyGrids()
    {
        QCOMPARE(ObjectSnap::trim({ 0, 0, 1, 1 }, SnapCanvas(1, 1).grid(), 0), std::nullopt);
        // In a single row every column is smooth on its own, so columns are cut from both sides.
        SnapCanvas pair(2, 1);
        pair.set(1, 0, SnapCanvas::black);
        // The row holds an edge and stays. Column 0 is cut from the left, and column 1 differs
        // from it and ends that cut. Column 1 then goes from the right as the outermost column,
        // and nothing is left.
        QCOMPARE(ObjectSnap::trim({ 0, 0, 2, 1 }, pair.grid(), 13), std::nullopt);
        SnapCanvas dot(3, 3);
        dot.set(1, 1, SnapCanvas::black);
        QCOMPARE(ObjectSnap::trim({ -3, -3, 3, 3 }, dot.grid(), 13), std::optional<PixelRect>({ 1, 1, 2, 2 }));
    }

    void grow_data()
    {
        QTest::addColumn<int>("blankRows");
        QTest::addColumn<int>("gapX");
        QTest::addColumn<int>("gapY");
        QTest::addColumn<std::optional<PixelRect>>("expected");
        // Two lines of text, 5 rows each, blankRows apart; growth starts from the first line.
        QTest::newRow("gap 3 joins across two blank rows") << 2 << 0 << 3 << std::optional<PixelRect>({ 5, 5, 31, 17 });
        QTest::newRow("gap 3 stops at three blank rows") << 3 << 0 << 3 << std::optional<PixelRect>({ 5, 5, 31, 10 });
        QTest::newRow("gap 1 joins only adjacent rows") << 0 << 0 << 1 << std::optional<PixelRect>({ 5, 5, 31, 15 });
        QTest::newRow("gap 1 with one blank row") << 1 << 0 << 1 << std::optional<PixelRect>({ 5, 5, 31, 10 });
        QTest::newRow("both gaps 0") << 1 << 0 << 0 << std::optional<PixelRect>({ 5, 5, 31, 10 });
        QTest::newRow("columns join the wider line") << 2 << 3 << 3 << std::optional<PixelRect>({ 3, 5, 31, 17 });
    }

    void grow()
    {
        QFETCH(int, blankRows);
        QFETCH(int, gapX);
        QFETCH(int, gapY);
        QFETCH(std::optional<PixelRect>, expected);
        SnapCanvas canvas(40, 30);
        paintTextRows(canvas, { 5, 5, 31, 10 });
        paintTextRows(canvas, { 3, 10 + blankRows, 31, 15 + blankRows });
        QCOMPARE(ObjectSnap::grow({ 5, 5, 31, 10 }, canvas.grid(), gapX, gapY, 13, 1200), expected);
    }

    void growUpwardsAndLeftwards()
    {
        SnapCanvas canvas(40, 30);
        paintTextRows(canvas, { 10, 20, 30, 25 });
        // Columns 10 and 11 belong to both pieces of text, so rows 15 to 17 are uneven within the
        // rectangle's width. The up walk reaches them across the two blank rows 18 and 19.
        paintTextRows(canvas, { 2, 15, 12, 18 });
        // Up first over the full width of the rectangle, then left over the rows the up walk added.
        QCOMPARE(ObjectSnap::grow({ 10, 20, 30, 25 }, canvas.grid(), 0, 3, 13, 1200),
            std::optional<PixelRect>({ 10, 15, 30, 25 }));
        QCOMPARE(ObjectSnap::grow({ 10, 20, 30, 25 }, canvas.grid(), 3, 3, 13, 1200),
            std::optional<PixelRect>({ 2, 15, 30, 25 }));
    }

    void growStopsBeforeAFullHeightBar_data()
    {
        QTest::addColumn<int>("gapX");
        QTest::addColumn<std::optional<PixelRect>>("expected");
        // Columns 20 and 21 and the bar at 22 are three even columns, enough to end a walk with
        // gap 3. Column 23 makes four, so a gap of 5 still reaches the text at 24.
        QTest::newRow("bar ends the walk") << 3 << std::optional<PixelRect>({ 10, 5, 20, 15 });
        QTest::newRow("content within the gap beyond the bar") << 5 << std::optional<PixelRect>({ 10, 5, 28, 15 });
    }

    void growStopsBeforeAFullHeightBar()
    {
        QFETCH(int, gapX);
        QFETCH(std::optional<PixelRect>, expected);
        SnapCanvas canvas(40, 20);
        paintTextRows(canvas, { 10, 5, 20, 15 });
        canvas.fill({ 22, 5, 23, 15 }, SnapCanvas::black); // as tall as the rectangle: an even column
        paintTextRows(canvas, { 24, 5, 28, 15 });
        // A gapY of 0 keeps the rectangle at rows 5 to 14, exactly the bar's height; over a taller
        // span the bar's column would be uneven.
        QCOMPARE(ObjectSnap::grow({ 10, 5, 20, 15 }, canvas.grid(), gapX, 0, 13, 800), expected);
    }

    void growLimitsAndEdges()
    {
        SnapCanvas canvas(40, 20);
        paintTextRows(canvas, { 10, 5, 20, 15 });
        const PixelGrid grid = canvas.grid();
        // Unchanged with both gaps 0, unless the clamped rectangle alone is too large.
        QCOMPARE(ObjectSnap::grow({ -5, -5, 50, 50 }, grid, 0, 0, 13, 800), std::optional<PixelRect>({ 0, 0, 40, 20 }));
        QCOMPARE(ObjectSnap::grow({ -5, -5, 50, 50 }, grid, 0, 0, 13, 799), std::nullopt);
        // The grown rectangle is measured against the limit.
        QCOMPARE(ObjectSnap::grow({ 12, 7, 14, 9 }, grid, 2, 2, 13, 100), std::optional<PixelRect>({ 10, 5, 20, 15 }));
        QCOMPARE(ObjectSnap::grow({ 12, 7, 14, 9 }, grid, 2, 2, 13, 99), std::nullopt);
        // An empty rectangle inside the grid still grows.
        QCOMPARE(ObjectSnap::grow({ 15, 5, 15, 15 }, grid, 2, 0, 13, 800), std::optional<PixelRect>({ 10, 5, 20, 15 }));
        // One wholly outside names no rows or columns of the grid.
        QCOMPARE(ObjectSnap::grow({ 50, 5, 60, 15 }, grid, 2, 2, 13, 800), std::nullopt);
        QCOMPARE(ObjectSnap::grow({ 5, -20, 10, -10 }, grid, 2, 2, 13, 800), std::nullopt);
        // Content touching the grid's edges.
        SnapCanvas edge(10, 10);
        paintTextRows(edge, { 0, 0, 10, 10 });
        QCOMPARE(
            ObjectSnap::grow({ 4, 4, 6, 6 }, edge.grid(), 1, 1, 13, 100), std::optional<PixelRect>({ 0, 0, 10, 10 }));
        // A span of one pixel is always even.
        QCOMPARE(
            ObjectSnap::grow({ 4, 4, 5, 5 }, edge.grid(), 1, 1, 13, 100), std::optional<PixelRect>({ 4, 4, 5, 5 }));
        QCOMPARE(ObjectSnap::grow({ 0, 0, 1, 1 }, SnapCanvas(1, 1).grid(), 1, 1, 0, 1),
            std::optional<PixelRect>({ 0, 0, 1, 1 }));
    }

    void colours_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<PixelRect>("rect");
        QTest::addColumn<ColourStatistics>("expected");
        // 0: one colour. 1: a one-pixel checkerboard, of which only one colour is sampled.
        // 2: four colours in stripes two columns wide. 3: two colours with the same 15-bit key.
        QTest::newRow("one colour") << 0 << PixelRect { 0, 0, 20, 20 } << ColourStatistics { 100, 1 };
        QTest::newRow("empty") << 0 << PixelRect { 5, 5, 5, 9 } << ColourStatistics { 100, 0 };
        QTest::newRow("outside") << 0 << PixelRect { 30, 30, 40, 40 } << ColourStatistics { 100, 0 };
        QTest::newRow("checkerboard seen every second pixel")
            << 1 << PixelRect { 0, 0, 20, 20 } << ColourStatistics { 100, 1 };
        // Samples start at the rectangle's corner and step by two both across and down, so x + y
        // keeps its parity. From column 1 only black is met, from column 0 only white.
        QTest::newRow("checkerboard from an odd column")
            << 1 << PixelRect { 1, 0, 20, 20 } << ColourStatistics { 100, 1 };
        // Every second column meets each stripe once, twice over in 16 columns. Each of the four
        // colours therefore has a quarter of the samples, and 75 is what three of them hold
        // together.
        QTest::newRow("four stripes") << 2 << PixelRect { 0, 0, 16, 4 } << ColourStatistics { 75, 4 };
        QTest::newRow("colours within one key") << 3 << PixelRect { 0, 0, 20, 20 } << ColourStatistics { 100, 1 };
    }

    void colours()
    {
        QFETCH(int, pattern);
        QFETCH(PixelRect, rect);
        QFETCH(ColourStatistics, expected);
        SnapCanvas canvas(20, 20);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                if (pattern == 1 && (x + y) % 2 == 1)
                    canvas.set(x, y, SnapCanvas::black);
                if (pattern == 2)
                    canvas.set(x, y, { (x / 2 % 4) * 60, 0, 0 });
                if (pattern == 3 && x % 2 == 0)
                    canvas.set(x, y, { 250, 250, 250 });
            }
        }
        QCOMPARE(ObjectSnap::colours(rect, canvas.grid()), expected);
    }

    void toolsMatchThePlainReference()
    {
        // Random scenes and rectangles: the tools, which scan columns sixteen at a time, answer as the
        // plain pixel-by-pixel reading does.
        QRandomGenerator random(31337);
        for (int round = 0; round < 60; ++round) {
            const int width = 1 + random.bounded(round % 3 == 0 ? 150 : 50);
            const int height = 1 + random.bounded(round % 3 == 0 ? 100 : 40);
            SnapCanvas canvas(width, height);
            canvas.randomScene(random);
            const PixelGrid grid = canvas.grid();
            for (int i = 0; i < 40; ++i) {
                const int x = random.bounded(-5, width + 5), y = random.bounded(-5, height + 5);
                const PixelRect rect { x, y, x + random.bounded(-3, width + 3), y + random.bounded(-3, height + 3) };
                const int t = random.bounded(-1, 30);
                QCOMPARE(ObjectSnap::trim(rect, grid, t), referenceTrim(rect, grid, t));
                const int gapX = random.bounded(-1, 8), gapY = random.bounded(-1, 8);
                // About one limit in four is drawn between 0 and the pixel count and may refuse
                // the growth. Otherwise it is the whole grid, which a clamped rectangle cannot
                // exceed.
                const qint64 limit = random.bounded(4) == 0 ? random.bounded(width * height + 1) : width * height;
                QCOMPARE(ObjectSnap::grow(rect, grid, gapX, gapY, t, limit),
                    referenceGrow(rect, grid, gapX, gapY, t, limit));
            }
        }
    }

    void coloursOfNoise()
    {
        QRandomGenerator random(7);
        SnapCanvas canvas(100, 100);
        canvas.noise({ 0, 0, 100, 100 }, random);
        const ColourStatistics statistics = ObjectSnap::colours({ 0, 0, 100, 100 }, canvas.grid());
        // Every second pixel both ways makes 50 × 50 = 2500 samples. Random colours seldom
        // coincide, so more than 2000 distinct ones remain and the most frequent hold next to
        // nothing.
        QVERIFY(statistics.top <= 1);
        QVERIFY(statistics.distinct > 2000);
    }
};

QTEST_GUILESS_MAIN(RectangleToolsTest)
#include "tst_rectangletools.moc"
