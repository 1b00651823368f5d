#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"
#include "FramewrightPixels/ObjectSnap/SnapFill.h"
#include "FramewrightPixels/ObjectSnap/TextLines.h"

#include "SnapCanvas.h"

#include <QTest>

using ObjectSnap::Fill;
using ObjectSnap::Letter;
using ObjectSnap::TextLine;
using ObjectSnap::TextLines;

Q_DECLARE_METATYPE(std::optional<TextLine>)

namespace {

char *describe(const std::optional<TextLine> &line)
{
    if (!line)
        return QTest::toString(QStringLiteral("nothing"));
    return QTest::toString(QStringLiteral("((%1, %2, %3, %4), %5)")
                               .arg(line->box.minX)
                               .arg(line->box.minY)
                               .arg(line->box.maxX)
                               .arg(line->box.maxY)
                               .arg(line->size));
}

// Dark rectangular rings with 2-pixel strokes, 3 pixels apart, the first at (10, top): letters of a
// line of text.
void paintRings(SnapCanvas &canvas, int top, int count, int height = 14)
{
    for (int i = 0; i < count; ++i) {
        const int left = 10 + i * 13;
        canvas.ring({ left, top, left + 10, top + height }, 2, { 20, 20, 20 });
    }
}

// The finder with its own buffers, as one search would give it.
struct Finder
{
    Finder(const PixelGrid &grid, qint64 minimumSide, qint64 maximumPixels)
        : fill(
            grid.pixelCount(), Fill::capacityFor(grid.pixelCount(), maximumPixels, TextLines::inkLimitFor(minimumSide)))
        , lines(grid, fill, minimumSide, maximumPixels)
    { }
    Fill fill;
    TextLines lines;
};

const TextLines::Rgba whiteBackground { 255, 255, 255, 255 };

} // namespace

namespace ObjectSnap {
// Found by argument-dependent lookup from QCOMPARE.
char *toString(const std::optional<TextLine> &line)
{
    return describe(line);
}
} // namespace ObjectSnap

class TextLinesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heading_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<int>("minimumSide");
        QTest::addColumn<int>("pointerX");
        QTest::addColumn<int>("pointerY");
        QTest::addColumn<std::optional<TextLine>>("expected");
        const std::optional<TextLine> none;
        // Scene 0: three rings at row 5. The right edge is 44, not 46: the last ring's right stroke
        // fills whole columns of the line box with one colour, which grow takes for plain columns.
        QTest::newRow("three rings") << 0 << 12 << 11 << 12 << std::optional<TextLine>({ { 10, 5, 44, 19 }, 14 });
        QTest::newRow("text smaller than 1.1 minimum sides") << 0 << 14 << 11 << 12 << none;
        // From the last ring the first ring's left stroke is the plain column.
        QTest::newRow("pointer on the last ring")
            << 0 << 12 << 45 << 10 << std::optional<TextLine>({ { 12, 5, 46, 19 }, 14 });
        QTest::newRow("pointer on the blank line below") << 0 << 12 << 11 << 22 << none;
        QTest::newRow("pointer too far right of the ink") << 0 << 12 << 71 << 12 << none;
        // Between two rings the left one is tried first at the same distance.
        QTest::newRow("pointer between letters")
            << 0 << 12 << 21 << 12 << std::optional<TextLine>({ { 10, 5, 44, 19 }, 14 });
        QTest::newRow("pointer right of the line") << 0 << 12 << 48 << 12 << none;
        // Scene 1: two rings only.
        QTest::newRow("two rings") << 1 << 12 << 11 << 12 << none;
        // Scene 2: a second row of three rings two blank rows below.
        QTest::newRow("second line joins") << 2 << 12 << 11 << 12 << std::optional<TextLine>({ { 10, 5, 44, 35 }, 14 });
        QTest::newRow("second line, pointer there")
            << 2 << 12 << 11 << 30 << std::optional<TextLine>({ { 10, 5, 44, 35 }, 14 });
        // Scene 3: the second row is 20 pixels high, 43 % larger.
        QTest::newRow("larger second line stays out")
            << 3 << 12 << 11 << 12 << std::optional<TextLine>({ { 10, 5, 44, 19 }, 14 });
        // Scene 4: a line of the same size above, a larger one below: the upward extension is still tried.
        QTest::newRow("up after a failed down")
            << 4 << 12 << 11 << 32 << std::optional<TextLine>({ { 10, 9, 44, 39 }, 14 });
        // Scene 5: the rings on a plain grey; scene 6: on a background of 27 colours near that grey.
        QTest::newRow("plain grey background")
            << 5 << 12 << 11 << 12 << std::optional<TextLine>({ { 10, 5, 44, 19 }, 14 });
        QTest::newRow("multicoloured background") << 6 << 12 << 11 << 12 << none;
    }

    void heading()
    {
        QFETCH(int, scene);
        QFETCH(int, minimumSide);
        QFETCH(int, pointerX);
        QFETCH(int, pointerY);
        QFETCH(std::optional<TextLine>, expected);

        SnapCanvas canvas(80, scene >= 2 && scene <= 4 ? 70 : 40);
        QRandomGenerator random(11);
        switch (scene) {
        case 1:
            paintRings(canvas, 5, 2);
            break;
        case 2:
            paintRings(canvas, 5, 3);
            paintRings(canvas, 21, 3);
            break;
        case 3:
            paintRings(canvas, 5, 3);
            paintRings(canvas, 21, 3, 20);
            break;
        case 4:
            paintRings(canvas, 9, 3);
            paintRings(canvas, 25, 3);
            paintRings(canvas, 41, 3, 20);
            break;
        case 5:
            canvas.fill({ 0, 0, 80, 40 }, { 208, 208, 208 });
            paintRings(canvas, 5, 3);
            break;
        case 6:
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 80; ++x)
                    canvas.set(x, y,
                        { 200 + 8 * random.bounded(3), 200 + 8 * random.bounded(3), 200 + 8 * random.bounded(3) });
            paintRings(canvas, 5, 3);
            break;
        default:
            paintRings(canvas, 5, 3);
        }
        const PixelGrid grid = canvas.grid();
        Finder finder(grid, minimumSide, 1280);
        QCOMPARE(finder.lines.heading(pointerX, pointerY), expected);
        // The buffers are clean afterwards: the same question gives the same answer.
        QCOMPARE(finder.lines.heading(pointerX, pointerY), expected);
    }

    void background()
    {
        SnapCanvas canvas(30, 30);
        canvas.fill({ 0, 0, 10, 10 }, SnapCanvas::black);
        canvas.set(21, 21, { 250, 250, 250 });
        const PixelGrid grid = canvas.grid();
        Finder finder(grid, 12, 1000);
        // Most samples are white.
        QCOMPARE(finder.lines.background(15, 15, 14), std::optional<TextLines::Rgba>(whiteBackground));
        // Around the corner the square is clipped to the grid, and black wins.
        QCOMPARE(finder.lines.background(0, 0, 6), std::optional<TextLines::Rgba>({ 0, 0, 0, 255 }));
        // The representative is the first sample of the winning key: (250, 250, 250) shares white's key.
        QCOMPARE(finder.lines.background(25, 25, 4), std::optional<TextLines::Rgba>({ 250, 250, 250, 255 }));
        QCOMPARE(finder.lines.background(23, 23, 4), std::optional<TextLines::Rgba>(whiteBackground));
        // Only every second row and column is sampled: odd rows of black do not count.
        SnapCanvas striped(9, 9);
        for (int y = 1; y < 9; y += 2)
            striped.fill({ 0, y, 9, y + 1 }, SnapCanvas::black);
        const PixelGrid stripedGrid = striped.grid();
        Finder stripes(stripedGrid, 12, 1000);
        QCOMPARE(stripes.lines.background(4, 4, 4), std::optional<TextLines::Rgba>(whiteBackground));
        // A negative radius samples nothing.
        QCOMPARE(stripes.lines.background(4, 4, -1), std::nullopt);
    }

    void inkFlood()
    {
        SnapCanvas canvas(40, 30);
        canvas.set(0, 0, SnapCanvas::black);
        canvas.ring({ 10, 5, 20, 19 }, 2, SnapCanvas::black);
        const PixelGrid grid = canvas.grid();
        Finder finder(grid, 12, 1000);

        // The grid's edge counts towards the outline like background does.
        std::optional<Letter> dot = finder.lines.ink(0, 0, whiteBackground, 100);
        QVERIFY(dot);
        QCOMPARE(dot->box, (PixelRect { 0, 0, 1, 1 }));
        QCOMPARE(dot->pixels, 1);
        QCOMPARE(dot->outline, 4);

        std::optional<Letter> ring = finder.lines.ink(11, 12, whiteBackground, 80);
        QVERIFY(ring);
        QCOMPARE(ring->box, (PixelRect { 10, 5, 20, 19 }));
        QCOMPARE(ring->pixels, 80);
        QCOMPARE(ring->outline, 80); // 48 outside, 32 around the hole
        // One pixel over the limit is no component, and leaves the buffers clean.
        QCOMPARE(finder.lines.ink(11, 12, whiteBackground, 79).has_value(), false);
        QCOMPARE(finder.lines.ink(19, 18, whiteBackground, 80)->pixels, 80);
    }

    void textSize_data()
    {
        QTest::addColumn<QList<int>>("rowInk");
        QTest::addColumn<int>("expected");
        QTest::newRow("faint top row counts") << QList<int> { 1, 10, 10, 4, 10, 3 } << 5;
        QTest::newRow("blank rows around") << QList<int> { 0, 0, 10, 10, 0 } << 2;
        QTest::newRow("no ink") << QList<int> { 0, 0, 0 } << 3;
        QTest::newRow("bottom needs half the busiest row") << QList<int> { 4, 9, 9, 9, 4, 4 } << 4;
        QTest::newRow("top from a twentieth") << QList<int> { 0, 1, 20, 20, 20, 0 } << 4;
        QTest::newRow("below a twentieth") << QList<int> { 0, 0, 20, 20, 20 } << 3;
        QTest::newRow("one row") << QList<int> { 7 } << 1;
    }

    void textSize()
    {
        QFETCH(QList<int>, rowInk);
        QFETCH(int, expected);
        SnapCanvas canvas(30, 12);
        for (int row = 0; row < rowInk.size(); ++row)
            canvas.fill({ 2, 1 + row, 2 + rowInk[row], 2 + row }, SnapCanvas::black);
        const PixelGrid grid = canvas.grid();
        Finder finder(grid, 12, 1000);
        QCOMPARE(finder.lines.textSize({ 2, 1, 24, 1 + int(rowInk.size()) }, whiteBackground), expected);
    }

    void share()
    {
        SnapCanvas canvas(10, 10);
        canvas.fill({ 0, 0, 5, 10 }, SnapCanvas::black);
        for (int y = 1; y < 10; y += 2)
            canvas.fill({ 5, y, 10, y + 1 }, { 250, 0, 0 });
        const PixelGrid grid = canvas.grid();
        Finder finder(grid, 12, 1000);
        QCOMPARE(finder.lines.share(whiteBackground, { 0, 0, 10, 10 }), 50);
        // Odd rows are not sampled.
        QCOMPARE(finder.lines.share(whiteBackground, { 5, 0, 10, 10 }), 100);
        QCOMPARE(finder.lines.share(whiteBackground, { 0, 0, 5, 10 }), 0);
        QCOMPARE(finder.lines.share(whiteBackground, { 3, 3, 3, 8 }), 0);
    }

    void lineCheck()
    {
        SnapCanvas canvas(80, 40);
        paintRings(canvas, 5, 3);
        canvas.fill({ 10, 24, 24, 38 }, SnapCanvas::black);
        const PixelGrid grid = canvas.grid();
        Finder finder(grid, 12, 1280);
        const std::optional<Letter> ring = finder.lines.ink(10, 5, whiteBackground, 14400);
        QVERIFY(ring);
        QCOMPARE(finder.lines.line(*ring, whiteBackground), std::optional<TextLine>({ { 10, 5, 44, 19 }, 14 }));

        // A filled square is too dense and too wide to be a letter.
        const std::optional<Letter> square = finder.lines.ink(12, 30, whiteBackground, 14400);
        QVERIFY(square);
        QCOMPARE(finder.lines.line(*square, whiteBackground), std::nullopt);

        // Letters lower than half the minimum side are no text.
        Finder large(grid, 30, 1280);
        QCOMPARE(large.lines.line(*ring, whiteBackground), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TextLinesTest)
#include "tst_textlines.moc"
