/*
 * Runs the object search on small painted pictures and compares the rectangle found around a
 * pointer position with a known answer. Searches go in by two ways, the free function
 * ObjectSnap::object and a Searcher that keeps its buffers, and both have to agree. A scene is
 * painted on a SnapCanvas, turned into a grid and paired with SearchLimits. The worked scenes have
 * answers written out by hand; the later tests take the free function as the reference, to show
 * that reused, sibling and concurrent searchers are not steered by earlier searches.
 */
#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"
#include "FramewrightPixels/ObjectSnap/ObjectSnapSearcher.h"

#include "SnapCanvas.h"

#include <QTest>

#include <thread>
#include <vector>

using ObjectSnap::SearchLimits;

namespace {

constexpr SnapCanvas::Rgb cardFill { 232, 236, 244 };
constexpr SnapCanvas::Rgb cardBorder { 150, 156, 170 };
constexpr SnapCanvas::Rgb ringInk { 20, 20, 20 };

void paintRings(SnapCanvas &canvas, int left, int top, int count)
{
    for (int i = 0; i < count; ++i)
        canvas.ring({ left + i * 13, top, left + i * 13 + 10, top + 14 }, 2, ringInk);
}

// A flat card whose outermost pixels form a darker 1-pixel border.
void paintCard(SnapCanvas &canvas, const PixelRect &rect)
{
    // The border colour goes on first and the inside is painted over it, one pixel in from each
    // side: { 50, 30, 150, 90 } gets the inside { 51, 31, 149, 89 }.
    canvas.fill(rect, cardBorder);
    canvas.fill({ rect.minX + 1, rect.minY + 1, rect.maxX - 1, rect.maxY - 1 }, cardFill);
}

struct Scene
{
    PixelGrid grid;
    SearchLimits limits;
};

// The worked scenes; limits as the selection would give them at one pixel per point unless noted.
Scene scene(const QString &name)
{
    const auto selection = [](const SnapCanvas &canvas, int width, int height) {
        return Scene { canvas.grid(), SearchLimits::forSelection(width, height, 1.0) };
    };
    if (name == u"card" || name == u"corner card") {
        SnapCanvas canvas(200, 120);
        paintCard(canvas, name == u"card" ? PixelRect { 50, 30, 150, 90 } : PixelRect { 0, 0, 100, 60 });
        return selection(canvas, 200, 120);
    }
    if (name == u"toolbar") {
        SnapCanvas canvas(200, 120);
        canvas.fill({ 0, 10, 200, 50 }, { 210, 215, 225 });
        canvas.fill({ 97, 27, 103, 33 }, { 40, 90, 200 });
        return selection(canvas, 200, 120);
    }
    if (name == u"rings") {
        SnapCanvas canvas(80, 40);
        paintRings(canvas, 10, 5, 3);
        // Limits written out by hand: a minimum side of 12, at most 1280 pixels, which is 40 % of
        // 80 × 40, and a rim of 4.
        return { canvas.grid(), { 12, 1280, 4 } };
    }
    if (name == u"photo") {
        SnapCanvas canvas(300, 200);
        QRandomGenerator random(3);
        canvas.noise({ 60, 40, 240, 160 }, random);
        return selection(canvas, 300, 200);
    }
    if (name == u"plain") {
        SnapCanvas canvas(300, 300);
        // The card lies far from the pointer at 150, 150. The background around it has 90,000 −
        // 1,600 = 88,400 pixels, more than the limit of 40 % of the canvas, 36,000, so it cannot
        // be the answer.
        paintCard(canvas, { 250, 250, 290, 290 });
        return selection(canvas, 300, 300);
    }
    if (name == u"heading on a tall panel" || name == u"heading on a low panel") {
        SnapCanvas canvas(300, 200);
        // The rings are 14 pixels tall, and five times that is 70: the tall panel with its 100
        // rows lies above this, the low one with 60 rows below.
        canvas.fill(name == u"heading on a tall panel" ? PixelRect { 20, 10, 180, 110 } : PixelRect { 20, 20, 180, 80 },
            { 230, 230, 230 });
        paintRings(canvas, 30, 40, 3);
        return selection(canvas, 300, 200);
    }
    if (name == u"shaded panel") {
        SnapCanvas canvas(200, 120);
        // Each column is one level brighter than the last, from 100 at x = 40 to 219 at x = 159.
        // Neighbours are therefore within the smallest standard level, while the two ends are 119
        // apart.
        for (int x = 40; x < 160; ++x)
            canvas.fill({ x, 20, x + 1, 100 }, { 60 + x, 60 + x, 60 + x });
        return selection(canvas, 200, 120);
    }
    // qFatal ends the program, so no value is needed after it, and a misspelt scene name in a data
    // row cannot go unnoticed.
    qFatal("no scene %s", qPrintable(name));
}

std::vector<int> levelList(const QList<int> &levels)
{
    return std::vector<int>(levels.begin(), levels.end());
}

// A result must be a non-empty rectangle of the grid.
bool liesInGrid(const std::optional<PixelRect> &rect, const PixelGrid &grid)
{
    // No result is acceptable as well. The emptiness check is needed beside contains, because an
    // empty rectangle can count as contained: rectMembers in tst_pixelgrid.cpp expects even an
    // inside-out one to contain itself.
    return !rect || (!rect->isEmpty() && PixelRect { 0, 0, grid.width(), grid.height() }.contains(*rect));
}

} // namespace

class ObjectSnapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workedScenes_data()
    {
        QTest::addColumn<QString>("sceneName");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("rim");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<std::optional<PixelRect>>("expected");
        const QList<int> standard { 2, 4, 7, 13 };
        const std::optional<PixelRect> none;

        // The flood takes the card's inside, the rim the border; full at level 2.
        QTest::newRow("card") << "card" << 100 << 60 << 4 << standard << std::optional<PixelRect>({ 50, 30, 150, 90 });
        // With a rim of 0 the border is not added, so the answer is the inside alone, one pixel
        // smaller on each side.
        QTest::newRow("card without rim")
            << "card" << 100 << 60 << 0 << standard << std::optional<PixelRect>({ 51, 31, 149, 89 });
        QTest::newRow("card in the corner")
            << "corner card" << 50 << 30 << 4 << standard << std::optional<PixelRect>({ 0, 0, 100, 60 });
        // The icon is small at every level; the first probe, 2 pixels left of it, floods the toolbar.
        QTest::newRow("toolbar icon") << "toolbar" << 99 << 29 << 4 << standard
                                      << std::optional<PixelRect>({ 0, 10, 200, 50 });
        QTest::newRow("toolbar icon without rim")
            << "toolbar" << 99 << 29 << 0 << standard << std::optional<PixelRect>({ 0, 10, 200, 50 });
        QTest::newRow("toolbar itself") << "toolbar" << 20 << 20 << 4 << standard
                                        << std::optional<PixelRect>({ 0, 10, 200, 50 });
        // A ring is a letter: small, surrounded by page-sized white, so the heading answers.
        QTest::newRow("text ring") << "rings" << 11 << 12 << 4 << standard
                                   << std::optional<PixelRect>({ 10, 5, 44, 19 });
        // Floods on the photograph stay tiny; the textured area grows over it.
        QTest::newRow("photo") << "photo" << 150 << 100 << 4 << standard
                               << std::optional<PixelRect>({ 60, 40, 240, 160 });
        // With no levels there is no flood to try, so the textured area alone has to lead to the
        // same answer.
        QTest::newRow("photo without levels")
            << "photo" << 150 << 100 << 4 << QList<int> {} << std::optional<PixelRect>({ 60, 40, 240, 160 });
        // The margin box around the pointer reaches past the photograph and stays in the grown area.
        QTest::newRow("photo edge") << "photo" << 60 << 159 << 4 << standard
                                    << std::optional<PixelRect>({ 58, 40, 240, 161 });
        QTest::newRow("plain background") << "plain" << 150 << 150 << 4 << standard << none;
        QTest::newRow("plain without levels") << "plain" << 150 << 150 << 4 << QList<int> {} << none;
        QTest::newRow("plain at level 0") << "plain" << 150 << 150 << 4 << QList<int> { 0, 1, 2 } << none;
        QTest::newRow("rings without levels")
            << "rings" << 11 << 12 << 4 << QList<int> {} << std::optional<PixelRect>({ 10, 5, 44, 19 });
        // A heading wins over a panel more than five times as tall as its text...
        QTest::newRow("heading on a tall panel")
            << "heading on a tall panel" << 31 << 47 << 4 << standard << std::optional<PixelRect>({ 30, 40, 64, 54 });
        // ...but not over a panel a little taller than the text, which is full at level 2.
        QTest::newRow("heading on a low panel")
            << "heading on a low panel" << 31 << 47 << 4 << standard << std::optional<PixelRect>({ 20, 20, 180, 80 });
        // Shading makes every flood drift; without texture or heading there is no object.
        QTest::newRow("shaded panel") << "shaded panel" << 100 << 60 << 4 << standard << none;
        // Outside the grid nothing is flooded.
        QTest::newRow("x at width") << "card" << 200 << 60 << 4 << standard << none;
        QTest::newRow("y at -1") << "card" << 100 << -1 << 4 << standard << none;
        QTest::newRow("x at -1") << "card" << -1 << 60 << 4 << standard << none;
        QTest::newRow("y at height") << "card" << 100 << 120 << 4 << standard << none;
    }

    void workedScenes()
    {
        QFETCH(QString, sceneName);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, rim);
        QFETCH(QList<int>, levels);
        QFETCH(std::optional<PixelRect>, expected);
        Scene snap = scene(sceneName);
        // The data row's rim replaces the one from forSelection, and has to do so before either
        // kind of search is given the limits.
        snap.limits.rim = rim;
        const std::vector<int> levelValues = levelList(levels);
        QCOMPARE(ObjectSnap::object(x, y, snap.grid, levelValues, snap.limits), expected);

        // A kept searcher gives the same answer, again and again.
        ObjectSnap::Searcher searcher(snap.grid, snap.limits);
        QCOMPARE(searcher.object(x, y, levelValues), expected);
        QCOMPARE(searcher.object(x, y, levelValues), expected);
    }

    void searcherKeepsNothingBetweenSearches()
    {
        // Page marks of one search must not steer the next: visit a desktop of scenes in two orders.
        SnapCanvas canvas(320, 200);
        QRandomGenerator random(5);
        paintCard(canvas, { 10, 10, 120, 80 });
        canvas.fill({ 130, 10, 310, 40 }, { 210, 215, 225 });
        canvas.fill({ 200, 20, 206, 26 }, { 40, 90, 200 });
        canvas.noise({ 150, 60, 300, 150 }, random);
        paintRings(canvas, 20, 110, 3);
        const PixelGrid grid = canvas.grid();
        const SearchLimits limits = SearchLimits::forSelection(320, 200, 1.0);

        std::vector<std::pair<int, int>> points;
        // bounded leaves out its upper end, so x runs from −2 to 321 and y from −2 to 201: up to
        // two pixels outside the 320 × 200 grid on each side.
        for (int i = 0; i < 150; ++i)
            points.emplace_back(random.bounded(-2, 322), random.bounded(-2, 202));
        std::vector<std::optional<PixelRect>> fresh;
        for (const auto &[x, y] : points)
            fresh.push_back(ObjectSnap::object(x, y, grid, ObjectSnap::objectLevels, limits));

        ObjectSnap::Searcher searcher(grid, limits);
        // The sibling has not searched before the backward pass, where it takes turns with the
        // searcher it came from. Marks that leak from one to the other through shared data would
        // show up there.
        ObjectSnap::Searcher sibling = searcher.sibling();
        for (size_t i = 0; i < points.size(); ++i)
            QCOMPARE(searcher.object(points[i].first, points[i].second), fresh[i]);
        // The index is tested before it is decremented, so the body sees the last index down to 0.
        // A condition such as i >= 0 would hold forever for an unsigned counter.
        for (size_t i = points.size(); i-- > 0;) {
            QCOMPARE(searcher.object(points[i].first, points[i].second), fresh[i]);
            QCOMPARE(sibling.object(points[i].first, points[i].second), fresh[i]);
        }
        // If every search came back empty, the comparisons above would hold without showing
        // anything, so at least one rectangle must have been found.
        QVERIFY(std::count(fresh.begin(), fresh.end(), std::nullopt) < int(fresh.size()));
    }

    void siblingsSearchSideBySide()
    {
        // A hover and a click search at the same time on two threads, sharing the still and its masks.
        QRandomGenerator random(8);
        SnapCanvas canvas(260, 180);
        canvas.randomScene(random);
        const PixelGrid grid = canvas.grid();
        const SearchLimits limits = SearchLimits::forSelection(260, 180, 1.0);
        ObjectSnap::Searcher hover(grid, limits);
        // The sibling is made before the thread starts; from then on each thread uses its own
        // searcher and writes to its own vector.
        ObjectSnap::Searcher click = hover.sibling();
        std::vector<std::pair<int, int>> points;
        for (int i = 0; i < 60; ++i)
            points.emplace_back(random.bounded(260), random.bounded(180));
        std::vector<std::optional<PixelRect>> hovered(points.size()), clicked(points.size());
        std::thread other([&] {
            for (size_t i = 0; i < points.size(); ++i)
                clicked[i] = click.object(points[i].first, points[i].second);
        });
        for (size_t i = 0; i < points.size(); ++i)
            hovered[i] = hover.object(points[i].first, points[i].second);
        // The join has to come before the comparisons. It makes the other thread's results visible
        // here, and a failing QCOMPARE returns from the function, which would destroy a thread
        // that is still joinable and so terminate the program.
        other.join();
        for (size_t i = 0; i < points.size(); ++i) {
            const std::optional<PixelRect> expected
                = ObjectSnap::object(points[i].first, points[i].second, grid, ObjectSnap::objectLevels, limits);
            QCOMPARE(hovered[i], expected);
            QCOMPARE(clicked[i], expected);
        }
    }

    void tinyGrids_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("no pixels") << 0 << 0;
        QTest::newRow("no columns") << 0 << 3;
        QTest::newRow("1 x 1") << 1 << 1;
        QTest::newRow("1 x 9") << 1 << 9;
        QTest::newRow("9 x 1") << 9 << 1;
        QTest::newRow("2 x 2") << 2 << 2;
        QTest::newRow("3 x 5") << 3 << 5;
    }

    void tinyGrids()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QRandomGenerator random(uint(width * 31 + height));
        for (int pattern = 0; pattern < 3; ++pattern) {
            SnapCanvas canvas(width, height);
            if (pattern == 1)
                canvas.noise({ 0, 0, width, height }, random);
            // The half is rounded up: a width of 3 gets 2 black columns, and a width of 1 is black
            // throughout.
            if (pattern == 2)
                canvas.fill({ 0, 0, (width + 1) / 2, height }, SnapCanvas::black);
            const PixelGrid grid = canvas.grid();
            // Limits that reach past the grid's size in every direction.
            for (const SearchLimits &limits : { SearchLimits { 12, 1, 4 }, SearchLimits { 1, 1'000'000, 12 },
                     SearchLimits { 0, 0, 0 }, SearchLimits { 2, 2, 1 } }) {
                ObjectSnap::Searcher searcher(grid, limits);
                // Both loops go one position past each side. For a 0 × 0 grid that makes four
                // points, all outside; for 1 × 1 it makes nine, of which one is inside.
                for (int y = -1; y <= height; ++y) {
                    for (int x = -1; x <= width; ++x) {
                        const std::optional<PixelRect> found = searcher.object(x, y);
                        QVERIFY(liesInGrid(found, grid));
                        QCOMPARE(ObjectSnap::object(x, y, grid, ObjectSnap::objectLevels, limits), found);
                    }
                }
            }
        }
    }

    void randomNoise()
    {
        // Noise of few or many colours, at random sizes and limits, under the sanitizers: no read
        // outside a buffer, every result inside the grid, and kept buffers answer as fresh ones do.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 120; ++round) {
            const bool large = round % 10 == 9;
            const int width = 1 + random.bounded(large ? 240 : 48);
            const int height = 1 + random.bounded(large ? 160 : 48);
            const int palette = 1 + random.bounded(6);
            const int spread = 1 + random.bounded(40);
            std::vector<SnapCanvas::Rgb> colours;
            for (int i = 0; i < palette; ++i) {
                // The base leaves room for the spread: the highest channel value is (255 − spread)
                // + (spread − 1) = 254, so no channel passes 255.
                const int base = random.bounded(256 - spread);
                // Braced initialisers are evaluated from left to right, so the three draws happen
                // in the same order with every compiler.
                colours.push_back(
                    { base + random.bounded(spread), base + random.bounded(spread), base + random.bounded(spread) });
            }
            SnapCanvas canvas(width, height);
            const bool fullNoise = random.bounded(4) == 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (fullNoise)
                        canvas.set(x, y, { random.bounded(256), random.bounded(256), random.bounded(256) });
                    else
                        canvas.set(x, y, colours[size_t(random.bounded(palette))]);
                }
            }
            const PixelGrid grid = canvas.grid();
            // Limits that make no sense are drawn as well: minimumSide from −2 to 29,
            // maximumPixels from −5 to the pixel count plus 9, rim from −1 to 11.
            const SearchLimits limits { random.bounded(-2, 30), qint64(random.bounded(-5, width * height + 10)),
                random.bounded(-1, 12) };
            std::vector<int> levels;
            // Zero to five levels between −1 and 39, unsorted and possibly repeated, so the search
            // cannot count on an ascending list.
            const int levelCount = random.bounded(6);
            for (int i = 0; i < levelCount; ++i)
                levels.push_back(random.bounded(-1, 40));

            ObjectSnap::Searcher searcher(grid, limits);
            for (int i = 0; i < 25; ++i) {
                const int x = random.bounded(-2, width + 2);
                const int y = random.bounded(-2, height + 2);
                const std::optional<PixelRect> found = searcher.object(x, y, levels);
                // The message names the round and the point. As the seed is fixed, these are
                // enough to find the failing picture again.
                QVERIFY2(
                    liesInGrid(found, grid), qPrintable(QStringLiteral("round %1 at %2, %3").arg(round).arg(x).arg(y)));
                QCOMPARE(ObjectSnap::object(x, y, grid, levels, limits), found);
            }
        }
    }
};

QTEST_GUILESS_MAIN(ObjectSnapTest)
#include "tst_objectsnap.moc"
