/*
 * Checks the selection overlay's rules with plain values and shows no window: which drag a point
 * starts, what rectangle a drag gives, where the pieces around the area are drawn, and which hints
 * and cursors go with each state. Most tests are tables, where a _data() slot fills rows and the
 * slot of the same name fetches them and makes one call. The drag tests instead make one or
 * several calls on a DragState, which SelectionEditing::drag() updates, so the order of those
 * calls is part of what they check. Rectangles are in overlay points unless a test converts them.
 */
#include "Framewright/Selection/OverlaySpace.h"
#include "Framewright/Selection/PointerStyle.h"
#include "Framewright/Selection/SelectionEditing.h"
#include "Framewright/Selection/SelectionFrames.h"
#include "Framewright/Selection/SelectionLayers.h"
#include "Framewright/Selection/SelectionTexts.h"
#include "Framewright/Selection/SelectionView.h"
#include "FramewrightCore/GeometryComparison.h"

#include <QTest>

// The types used as test columns must be known to Qt's meta-type system for addColumn() and
// QFETCH, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(DragMode)
Q_DECLARE_METATYPE(SelectionMode)
Q_DECLARE_METATYPE(HintState)
Q_DECLARE_METATYPE(PointerStyle)
Q_DECLARE_METATYPE(SelectionTexts::KeyChip)

namespace {

// The screen shared by the tests, with its origin at the bottom left: y() of a rectangle is its
// bottom edge and y() + height() its top edge, so the screen's top is at y = 800.
const QRectF screen(0, 0, 1000, 800);

// Flattens a path to its element positions in drawing order. Whether an element starts a new line
// or continues one is lost, so the callers rely on the index alone.
QList<QPointF> points(const QPainterPath &path)
{
    QList<QPointF> list;
    for (int i = 0; i < path.elementCount(); ++i)
        list.append(QPointF(path.elementAt(i).x, path.elementAt(i).y));
    return list;
}

} // namespace

// The editing rules and the drawn geometry of the selection overlay, in overlay points (y upward).
class SelectionEditingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The band around the edge reaches 8 points to either side on this area: x = 92 still takes
    // the left edge at 100, while 91 misses it. A point within the bands of two edges takes both,
    // which makes a corner.
    void dragModeAtPoint_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<DragMode>("expected");
        const QRectF area(100, 100, 200, 100);
        QTest::newRow("no area") << QRectF() << QPointF(150, 150) << DragMode::none();
        QTest::newRow("middle moves") << area << QPointF(200, 150) << DragMode::move();
        QTest::newRow("left edge") << area << QPointF(92, 150) << DragMode::resize(ResizeEdge::left);
        // The right edge is at 300, so 295 is inside the area but still within the band; resizing
        // wins over moving there.
        QTest::newRow("right edge inside") << area << QPointF(295, 150) << DragMode::resize(ResizeEdge::right);
        QTest::newRow("top is the larger y") << area << QPointF(200, 207) << DragMode::resize(ResizeEdge::top);
        QTest::newRow("bottom") << area << QPointF(200, 100) << DragMode::resize(ResizeEdge::bottom);
        QTest::newRow("top right corner")
            << area << QPointF(303, 203) << DragMode::resize(ResizeEdge::top | ResizeEdge::right);
        QTest::newRow("beyond the band") << area << QPointF(91, 150) << DragMode::none();
        // The far edge of the grown rectangle is outside (half-open).
        QTest::newRow("far edge of the band") << area << QPointF(308, 150) << DragMode::none();
        // A 20-point area has a band of 5 points; its middle 10 × 10 points move it.
        const QRectF small(100, 100, 20, 20);
        // The band reaches from 95 to 105 around the left edge at 100, so 105 resizes, 106 moves
        // and 94 is outside.
        QTest::newRow("small: band 5") << small << QPointF(105, 110) << DragMode::resize(ResizeEdge::left);
        QTest::newRow("small: middle") << small << QPointF(106, 110) << DragMode::move();
        QTest::newRow("small: outside band") << small << QPointF(94, 110) << DragMode::none();
    }

    void dragModeAtPoint()
    {
        QFETCH(QRectF, area);
        QFETCH(QPointF, point);
        QFETCH(DragMode, expected);
        const DragMode got = SelectionEditing::dragModeAt(point, area);
        // The message prints kind and edges as numbers, so that a failing row shows which of the
        // two differs.
        QVERIFY2(
            got == expected, qPrintable(QStringLiteral("kind %1 edges %2").arg(int(got.kind)).arg(int(got.edges))));
    }

    // span() takes two corners in any order. With the square flag the side is the larger of the
    // two distances and the first point stays a corner.
    void spansAndSquares_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<bool>("square");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("plain") << QPointF(10, 20) << QPointF(50, 5) << false << QRectF(10, 5, 40, 15);
        QTest::newRow("square grows with the larger distance")
            << QPointF(100, 100) << QPointF(130, 110) << true << QRectF(100, 100, 30, 30);
        // The distances are 20 and 40, so the side is 40, and it runs left and down from (100,
        // 100) to (60, 60).
        QTest::newRow("square towards lower left")
            << QPointF(100, 100) << QPointF(80, 60) << true << QRectF(60, 60, 40, 40);
        // The pointer is 220 by 200 points away, but only 20 points are left to the right edge and
        // 100 to the top. The smaller room limits both sides, or the result would no longer be a
        // square.
        QTest::newRow("square stops at the screen edge in the drag's direction")
            << QPointF(980, 700) << QPointF(1200, 900) << true << QRectF(980, 700, 20, 20);
    }

    void spansAndSquares()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(bool, square);
        QFETCH(QRectF, expected);
        COMPARE_RECT(SelectionEditing::span(a, b, square, screen), expected);
    }

    // Two functions get the same input. keptInside() straightens negative extents and shifts the
    // rectangle but keeps its size and fractions; clamped() also enforces 8 × 8 points, whole
    // coordinates and a size no larger than the screen.
    void clampingKeepsMinimumSizeAndScreen_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("clamped");
        QTest::addColumn<QRectF>("keptInside");
        QTest::newRow("tiny grows to 8 × 8") << QRectF(10, 10, 2, 1) << QRectF(10, 10, 8, 8) << QRectF(10, 10, 2, 1);
        // The shift has to come before the rounding: moved in, the rectangle starts at 970 and is
        // already whole. Rounding 990.5 to 1020.5 outwards first would give a width of 31.
        QTest::newRow("off the right edge")
            << QRectF(990.5, 10, 30, 30) << QRectF(970, 10, 30, 30) << QRectF(970, 10, 30, 30);
        QTest::newRow("negative extent") << QRectF(50, 50, -20, -20) << QRectF(30, 30, 20, 20)
                                         << QRectF(30, 30, 20, 20);
        // At twice the screen's width both edges cannot fit. keptInside() lets the right edge win:
        // 1000 − 2000 = −1000.
        QTest::newRow("larger than the screen")
            << QRectF(-10, -10, 2000, 10) << QRectF(0, 0, 1000, 10) << QRectF(-1000, 0, 2000, 10);
        // The rounding goes outwards, so nothing selected is cut off: 10.5 to 30.5 becomes 10 to
        // 31, which is 21 points.
        QTest::newRow("fractions made integral")
            << QRectF(10.5, 10.5, 20, 20) << QRectF(10, 10, 21, 21) << QRectF(10.5, 10.5, 20, 20);
    }

    void clampingKeepsMinimumSizeAndScreen()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, clamped);
        QFETCH(QRectF, keptInside);
        COMPARE_RECT(SelectionEditing::clamped(rect, screen), clamped);
        COMPARE_RECT(SelectionEditing::keptInside(rect, screen), keptInside);
    }

    void draggedRectangles_data()
    {
        QTest::addColumn<DragMode>("mode");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QRectF>("expected");
        // Every drag starts at (100, 100) on the area (100, 100, 200, 100).
        QTest::newRow("new area") << DragMode::newArea() << QPointF(140, 60) << false << QRectF(100, 60, 40, 40);
        // The pointer travelled by (10, −5), and the origin moves by the same amount with the size
        // kept.
        QTest::newRow("move") << DragMode::move() << QPointF(110, 95) << false << QRectF(110, 95, 200, 100);
        QTest::newRow("left edge") << DragMode::resize(ResizeEdge::left) << QPointF(120, 0) << false
                                   << QRectF(120, 100, 180, 100);
        // The pointer travelled −250, which takes the right edge from 300 to 50. That is beyond
        // the left edge at 100, so the two change places and the area spans 50 to 100.
        QTest::newRow("right edge past the left edge turns over")
            << DragMode::resize(ResizeEdge::right) << QPointF(-150, 100) << false << QRectF(50, 100, 50, 100);
        // Only the travel across the edge counts: y rises by 30 and the height with it, while the
        // pointer's x of 0 has no effect.
        QTest::newRow("top edge") << DragMode::resize(ResizeEdge::top) << QPointF(0, 130) << false
                                  << QRectF(100, 100, 200, 130);
        QTest::newRow("bottom edge") << DragMode::resize(ResizeEdge::bottom) << QPointF(0, 90) << false
                                     << QRectF(100, 90, 200, 110);
        // The opposite corner (300, 200) stays where it is, which leaves 190 × 80 points up to the
        // pointer.
        QTest::newRow("bottom left corner from the top right anchor")
            << DragMode::resize(ResizeEdge::bottom | ResizeEdge::left) << QPointF(110, 120) << false
            << QRectF(110, 120, 190, 80);
        // The larger side, 190, is used for both and measured from the fixed corner (300, 200), so
        // the bottom goes down to 10.
        QTest::newRow("corner squared grows with the larger distance")
            << DragMode::resize(ResizeEdge::bottom | ResizeEdge::left) << QPointF(110, 120) << true
            << QRectF(110, 10, 190, 190);
    }

    void draggedRectangles()
    {
        QFETCH(DragMode, mode);
        QFETCH(QPointF, to);
        QFETCH(bool, shift);
        QFETCH(QRectF, expected);
        DragState state;
        state.mode = mode;
        // The start point is the bottom left corner of the area. Left and bottom edges therefore
        // land on the pointer itself, while right and top edges move by its travel.
        state.startPoint = QPointF(100, 100);
        state.initialRect = QRectF(100, 100, 200, 100);
        COMPARE_RECT(SelectionEditing::draggedRect(state, to, shift, screen), expected);
    }

    // drag() writes the pointer position and the moved anchor back into the state, so each call
    // here builds on the one before.
    void spaceCarriesTheDragWithoutBuildingAnOffset()
    {
        DragState state;
        state.mode = DragMode::newArea();
        state.startPoint = QPointF(900, 400);
        state.lastPoint = QPointF(900, 400);
        DragResult r = SelectionEditing::drag(state, QPointF(950, 450), false, screen);
        COMPARE_RECT(r.rect, QRectF(900, 400, 50, 50));
        // While space is held, the pointer's travel since the last call moves the anchor instead
        // of changing the size.
        state.spaceHeld = true;
        // Pushed 100 points to the right, the area stops at the edge…
        r = SelectionEditing::drag(state, QPointF(1050, 450), false, screen);
        COMPARE_RECT(r.rect, QRectF(950, 400, 50, 50));
        // …and coming back, the area's far edge is back under the pointer at once: no offset was built
        // up against the edge (the anchor followed the correction).
        r = SelectionEditing::drag(state, QPointF(990, 450), false, screen);
        COMPARE_RECT(r.rect, QRectF(890, 400, 100, 50));
        // Without space the anchor stays at (890, 400) and only the far corner follows the
        // pointer, which gives 110 × 100 points.
        state.spaceHeld = false;
        r = SelectionEditing::drag(state, QPointF(1000, 500), false, screen);
        COMPARE_RECT(r.rect, QRectF(890, 400, 110, 100));
    }

    // The drag covers just 2 × 1 points; drag() applies the minimum size of 8 × 8 to its result,
    // growing it from the start point.
    void twoPointDragGivesTheSmallestArea()
    {
        DragState state;
        state.mode = DragMode::newArea();
        state.startPoint = state.lastPoint = QPointF(500, 500);
        const DragResult r = SelectionEditing::drag(state, QPointF(502, 501), false, screen);
        COMPARE_RECT(r.rect, QRectF(500, 500, 8, 8));
    }

    void snappingTrimsANewAreaAndKeepsTheDrawnOne()
    {
        DragState state;
        state.mode = DragMode::newArea();
        state.startPoint = state.lastPoint = QPointF(100, 100);
        const auto snap = [](const QRectF &) { return std::optional<QRectF>(QRectF(110, 110, 20, 20)); };
        DragResult r = SelectionEditing::drag(state, QPointF(200, 200), false, screen, snap);
        COMPARE_RECT(r.rect, QRectF(110, 110, 20, 20));
        // QVERIFY leaves the test when it fails, which guards the dereference in the next check.
        QVERIFY(r.loose);
        COMPARE_RECT(*r.loose, QRectF(100, 100, 100, 100));
        // Shift turns trimming off.
        r = SelectionEditing::drag(state, QPointF(200, 200), true, screen, snap);
        COMPARE_RECT(r.rect, QRectF(100, 100, 100, 100));
        QVERIFY(!r.loose);
    }

    // The size is rounded to 50 × 21 and laid around the centre (150, 150). The bottom edge falls
    // on 139.5 and rounds to 140.
    void resizedAroundTheCentre()
    {
        COMPARE_RECT(SelectionEditing::resizedAround(QRectF(100, 100, 100, 100), QSizeF(50.4, 20.6), screen),
            QRectF(125, 140, 50, 21));
        // Around the centre (990, 10) the new area would start at (940, −40); it is shifted back
        // into the screen with its size kept.
        COMPARE_RECT(SelectionEditing::resizedAround(QRectF(980, 0, 20, 20), QSizeF(100, 100), screen),
            QRectF(900, 0, 100, 100));
    }

    // The flip is height − y − rectangle height, here 800 − 20 − 40 = 740. It is its own inverse,
    // so both directions give matching numbers. A rectangle needs its own height taken off, a
    // point does not.
    void overlaySpaceFlipsAgainstTheHeight()
    {
        COMPARE_RECT(OverlaySpace::fromWidget(QRectF(10, 20, 30, 40), 800), QRectF(10, 740, 30, 40));
        COMPARE_RECT(OverlaySpace::toWidget(QRectF(10, 740, 30, 40), 800), QRectF(10, 20, 30, 40));
        QCOMPARE(OverlaySpace::fromWidget(QPointF(5, 0), 800), QPointF(5, 800));
        QCOMPARE(OverlaySpace::toWidget(OverlaySpace::fromWidget(QPointF(7, 9), 600), 600), QPointF(7, 9));
    }

    // The arm lengths follow the shorter side: half of what is left after taking off 3 points, so
    // 41 gives 19 and 30 gives 13.5. A side of 6 would give 1.5 and is raised to 2.
    void bracketArms_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<qreal>("arm");
        QTest::newRow("small side under 7: arms of 2") << QRectF(0, 0, 6, 100) << 2.0;
        QTest::newRow("41 points: full 19") << QRectF(0, 0, 41, 100) << 19.0;
        QTest::newRow("between") << QRectF(0, 0, 30, 100) << 13.5;
    }

    void bracketArms()
    {
        QFETCH(QRectF, area);
        QFETCH(qreal, arm);
        const QList<QPointF> p = points(SelectionLayers::bracketPath(area, 0));
        // Four corners with three points each: arm end, corner, arm end. The middle point of the
        // first corner is p[1] and that of the last one p[10].
        QCOMPARE(p.size(), 12);
        // Top left: (minX, maxY − L) → (minX, maxY) → (minX + L, maxY), 1.5 points outside the area.
        QCOMPARE(p[1], QPointF(area.x() - 1.5, area.y() + area.height() + 1.5));
        QCOMPARE(p[1].y() - p[0].y(), arm);
        QCOMPARE(p[2].x() - p[1].x(), arm);
        // Bottom right last.
        QCOMPARE(p[10], QPointF(area.x() + area.width() + 1.5, area.y() - 1.5));
        // The release target sits 2.5 points inside.
        QCOMPARE(
            points(SelectionLayers::bracketPath(area, 4))[1], QPointF(area.x() + 2.5, area.y() + area.height() - 2.5));
    }

    // Each third is rounded to a whole point and then moved by a half: 66.67 becomes 67 and then
    // 67.5, 16.67 becomes 17.5. The lines stop 1 point short of the area's edges. The order is
    // vertical, horizontal for the first third, then the same for the second.
    void thirdsOnHalfPoints()
    {
        const QList<QPointF> p = points(SelectionLayers::thirdsPath(QRectF(0, 0, 100, 50)));
        QCOMPARE(p,
            (QList<QPointF> { { 33.5, 1 }, { 33.5, 49 }, { 1, 17.5 }, { 99, 17.5 }, { 67.5, 1 }, { 67.5, 49 },
                { 1, 33.5 }, { 99, 33.5 } }));
    }

    void dimmingAndLayerVisibility()
    {
        SelectionLayers layers;
        layers.update(QRectF(), screen, true, std::nullopt, std::nullopt, std::nullopt);
        // Without an area the first rectangle dims the whole screen and the other three stay
        // empty.
        COMPARE_RECT(layers.dims()[0], screen);
        QVERIFY(layers.dims()[1].isEmpty() && layers.dims()[2].isEmpty() && layers.dims()[3].isEmpty());
        QVERIFY(!layers.outlineVisible() && !layers.bracketsVisible() && !layers.thirdsVisible());

        const QRectF area(100, 200, 300, 100);
        layers.update(area, screen, true, QPointF(10.4, 20.6), std::nullopt, QRectF(90, 190, 320, 120));
        const auto d = layers.dims();
        // The strips above and below take the full width, the ones left and right just the area's
        // height. They meet without overlapping, so no part of the screen is dimmed twice.
        COMPARE_RECT(d[0], QRectF(0, 300, 1000, 500));
        COMPARE_RECT(d[1], QRectF(0, 0, 1000, 200));
        COMPARE_RECT(d[2], QRectF(0, 200, 100, 100));
        COMPARE_RECT(d[3], QRectF(400, 200, 600, 100));
        QVERIFY(layers.outlineVisible() && layers.bracketsVisible() && layers.thirdsVisible());
        // The crosshair is rounded to whole points, while the loose rectangle is drawn half a
        // point inside its edges: 90 becomes 90.5 and the width 320 becomes 319.
        QCOMPARE(*layers.crosshairCentre(), QPointF(10, 21));
        COMPARE_RECT(*layers.looseRect(), QRectF(90.5, 190.5, 319, 119));

        // A hovered object: outlined and cut out of the dimming, but no brackets and no grid.
        const QRectF object(10, 10, 50, 50);
        // A loose rectangle is passed in here too, but it is not shown while there is no area of
        // the user's own.
        layers.update(QRectF(), screen, true, std::nullopt, object, QRectF(0, 0, 5, 5));
        COMPARE_RECT(layers.drawnArea(), object);
        QVERIFY(layers.outlineVisible());
        QVERIFY(!layers.bracketsVisible() && !layers.thirdsVisible() && !layers.looseRect());
    }

    // The tips button stands right of the confirm bar, within the screen; where the screen leaves no
    // room there it goes left of the bar.
    void tipsButtonBesideTheBar_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QRectF>("bar");
        QTest::addColumn<QRectF>("expected");
        // The button ends at the area's right edge, 700 − 30 = 670, and is centred on the bar's
        // height: 275 − 10 = 265.
        QTest::newRow("right edge of a wide area")
            << QRectF(100, 300, 600, 200) << QRectF(300, 260, 200, 30) << QRectF(670, 265, 30, 20);
        // Ending at the area's edge would put it at x = 170, over the bar, so it starts 8 points
        // after the bar's right edge at 250.
        QTest::newRow("right of a bar wider than the area")
            << QRectF(100, 300, 100, 200) << QRectF(50, 260, 200, 30) << QRectF(258, 265, 30, 20);
        // The area's edge would give 965, but 8 points stay free at the screen's edge: 1000 − 8 −
        // 30 = 962.
        QTest::newRow("kept inside the screen")
            << QRectF(100, 300, 895, 200) << QRectF(300, 260, 200, 30) << QRectF(962, 265, 30, 20);
        // After the bar the button would start at 998, and pushed back to 962 it would cover the
        // bar. It goes to the left side with the same gap: 770 − 8 − 30 = 732.
        QTest::newRow("left of the bar at the screen's edge")
            << QRectF(700, 300, 290, 200) << QRectF(770, 260, 220, 30) << QRectF(732, 265, 30, 20);
    }
    void tipsButtonBesideTheBar()
    {
        QFETCH(QRectF, area);
        QFETCH(QRectF, bar);
        QFETCH(QRectF, expected);
        COMPARE_RECT(SelectionFrames::tipsButton(QSizeF(30, 20), area, bar, screen), expected);
    }

    void centredPiecesAndHintStates()
    {
        // Centring gives the origin (349.5, 379.5), which is rounded up to whole points.
        COMPARE_RECT(SelectionFrames::message(QSizeF(301, 41), screen), QRectF(350, 380, 301, 41));
        // The hint bar's top stands 44 points below the screen's top (y upward).
        COMPARE_RECT(SelectionFrames::hint(QSizeF(200, 30), screen), QRectF(400, 726, 200, 30));
        // The first flag decides alone: with it set the state is adjusting even if the third is
        // set as well. Otherwise either of the other two means dragging.
        QCOMPARE(SelectionFrames::hintState(false, false, false), HintState::start);
        QCOMPARE(SelectionFrames::hintState(false, true, false), HintState::dragging);
        QCOMPARE(SelectionFrames::hintState(false, false, true), HintState::dragging);
        QCOMPARE(SelectionFrames::hintState(true, false, true), HintState::adjusting);
    }

    void cursorShapes_data()
    {
        QTest::addColumn<PointerStyle>("style");
        QTest::addColumn<Qt::CursorShape>("expected");
        // The system cursor is hidden here, or it would show on top of the crosshair that the
        // overlay draws.
        QTest::newRow("crosshair drawn by the overlay")
            << PointerStyle { PointerStyle::Kind::crosshair, {} } << Qt::BlankCursor;
        QTest::newRow("arrow") << PointerStyle { PointerStyle::Kind::arrow, {} } << Qt::ArrowCursor;
        QTest::newRow("open hand") << PointerStyle { PointerStyle::Kind::openHand, {} } << Qt::OpenHandCursor;
        QTest::newRow("closed hand") << PointerStyle { PointerStyle::Kind::closedHand, {} } << Qt::ClosedHandCursor;
        QTest::newRow("left edge") << PointerStyle { PointerStyle::Kind::resize, ResizeEdge::left }
                                   << Qt::SizeHorCursor;
        QTest::newRow("top edge") << PointerStyle { PointerStyle::Kind::resize, ResizeEdge::top } << Qt::SizeVerCursor;
        // With y upward, the diagonal through the top right corner runs from lower left to upper
        // right, which is Qt's SizeBDiagCursor; the top left corner needs the other diagonal.
        QTest::newRow("top right corner rises")
            << PointerStyle { PointerStyle::Kind::resize, ResizeEdges(ResizeEdge::top) | ResizeEdge::right }
            << Qt::SizeBDiagCursor;
        QTest::newRow("top left corner falls")
            << PointerStyle { PointerStyle::Kind::resize, ResizeEdges(ResizeEdge::top) | ResizeEdge::left }
            << Qt::SizeFDiagCursor;
    }
    void cursorShapes()
    {
        QFETCH(PointerStyle, style);
        QFETCH(Qt::CursorShape, expected);
        QCOMPARE(style.cursorShape(), expected);
    }

    // String literals streamed into a row are stored as QString, which is why they fit the title
    // column.
    void hintTexts_data()
    {
        QTest::addColumn<SelectionMode>("mode");
        QTest::addColumn<HintState>("state");
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("title");
        QTest::newRow("capture start") << SelectionMode::capture << HintState::start << false << false
                                       << "Drag to capture";
        QTest::newRow("capture start snapping")
            << SelectionMode::capture << HintState::start << true << false << "Drag to capture, or click an object";
        QTest::newRow("start on several displays has no title")
            << SelectionMode::pin << HintState::start << true << true << "";
        QTest::newRow("text dragging") << SelectionMode::text << HintState::dragging << false << false
                                       << "Release to copy the text";
        // The title breaks off at "then" because the key chips complete it; hintKeys() begins this
        // state with Enter. The scroll title below names Enter itself, and its chips hold just
        // Esc.
        QTest::newRow("record adjusting")
            << SelectionMode::record << HintState::adjusting << false << false << "Adjust the area, then";
        QTest::newRow("scroll adjusting")
            << SelectionMode::scroll << HintState::adjusting << false << false << "Adjust the frame, then press Enter";
        QTest::newRow("scroll start") << SelectionMode::scroll << HintState::start << false << false
                                      << "Drag to frame the scrolling area";
    }

    void hintTexts()
    {
        QFETCH(SelectionMode, mode);
        QFETCH(HintState, state);
        QFETCH(bool, snapping);
        QFETCH(bool, multiple);
        QFETCH(QString, title);
        QCOMPARE(SelectionTexts::hintTitle(mode, state, snapping, multiple), title);
    }

    // The lists are compared in order, so the sequence of the chips is fixed as well as their
    // texts. The Ctrl chip appears in the two cases whose third argument is true and is missing
    // from the others.
    void hintKeys()
    {
        using Keys = QList<SelectionTexts::KeyChip>;
        QCOMPARE(SelectionTexts::hintKeys(SelectionMode::capture, HintState::start, true, false),
            (Keys { { "Ctrl", "Snap" }, { "Esc", "Cancel" } }));
        QCOMPARE(SelectionTexts::hintKeys(SelectionMode::timer, HintState::dragging, true, true),
            (Keys { { "Ctrl", "Loose" }, { "Space", "Move" }, { "Shift", "Square" }, { "Esc", "Cancel" } }));
        QCOMPARE(SelectionTexts::hintKeys(SelectionMode::record, HintState::dragging, false, false),
            (Keys { { "Space", "Move" }, { "Shift", "Square" }, { "Esc", "Cancel" } }));
        QCOMPARE(SelectionTexts::hintKeys(SelectionMode::record, HintState::adjusting, false, false),
            (Keys { { "Enter", "Record Video" }, { "Alt+Enter", "Record GIF" }, { "F", "Full Screen" },
                { "Esc", "Cancel" } }));
        QCOMPARE(SelectionTexts::hintKeys(SelectionMode::scroll, HintState::adjusting, false, false),
            (Keys { { "Esc", "Cancel" } }));
    }

    // Hints name keys in words, as Linux keyboards and desktops do ("Enter", "Esc"), never in the
    // other platform's symbols; every mode, state and snapping choice.
    void hintsNameKeysInWords()
    {
        const QString symbols = QStringLiteral("⏎↩↵⎋⌫⌦⇥⌘⌥⇧⌃");
        // Comparing one QChar at a time is enough, since each of these symbols fits in a single
        // UTF-16 unit.
        const auto symbolIn = [&symbols](const QString &text) {
            for (const QChar c : text) {
                if (symbols.contains(c))
                    return true;
            }
            return false;
        };
        for (SelectionMode mode : { SelectionMode::capture, SelectionMode::text, SelectionMode::pin,
                 SelectionMode::timer, SelectionMode::record, SelectionMode::scroll }) {
            for (HintState state : { HintState::start, HintState::dragging, HintState::adjusting }) {
                for (bool on : { false, true }) {
                    // The last argument stays false because a title for several displays can be
                    // empty, which would leave nothing to search.
                    const QString title = SelectionTexts::hintTitle(mode, state, on, false);
                    QVERIFY2(!symbolIn(title), qPrintable(title));
                    for (const SelectionTexts::KeyChip &chip : SelectionTexts::hintKeys(mode, state, on, on))
                        QVERIFY2(!symbolIn(chip.first) && chip.first != QLatin1String("esc"), qPrintable(chip.first));
                }
            }
        }
    }

    void messagesAndSizes()
    {
        QCOMPARE(SelectionTexts::screenMessage(SelectionMode::scroll, false),
            QStringLiteral("Drag to capture the scrolling part of this screen"));
        QCOMPARE(SelectionTexts::screenMessage(SelectionMode::text, true),
            QStringLiteral("Drag over text on this screen to copy it, or click an object"));
        // The scale is applied before rounding: 200.4 × 2 = 400.8 gives 401, whereas rounding
        // first would give 400.
        QCOMPARE(SelectionTexts::sizeText(200.4, 100.5, 2), QStringLiteral("401 × 201"));
        // Sizes below half a pixel are shown as 0; the text knows no minimum.
        QCOMPARE(SelectionTexts::sizeText(0.4, 0.6, 1), QStringLiteral("0 × 1"));
        QCOMPARE(SelectionTexts::sizeText(2.5, 1, 1), QStringLiteral("3 × 1"));
    }

    // The pixel is found by flipping y against the screen's height, scaling by snapshot size over
    // screen size and rounding down. At y = 799.5 the distance from the top is 0.5, which must
    // give row 0 and not 1.
    void loupePixels()
    {
        // The top-left pixel of the screen, where the bottom-left is the origin.
        QCOMPARE(SelectionView::loupePixel(QPointF(0, 799.5), QSizeF(1000, 800), QSize(1000, 800)), QPoint(0, 0));
        // A Retina snapshot: one point of travel moves two pixels.
        QCOMPARE(SelectionView::loupePixel(QPointF(10, 790), QSizeF(1000, 800), QSize(2000, 1600)), QPoint(20, 20));
        QCOMPARE(SelectionView::loupePixel(QPointF(11, 790), QSizeF(1000, 800), QSize(2000, 1600)), QPoint(22, 20));
    }
};

// The guiless main creates no GUI application, so the tests run without a display; code added here
// must not create widgets or windows.
QTEST_GUILESS_MAIN(SelectionEditingTest)
#include "tst_selectionediting.moc"
