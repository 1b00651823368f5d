/*
 * Converts rectangles and points between an overlay's points and a grid's pixels and compares the
 * results with fixed figures. A scale is picked first, from the grid, the view or a fallback; the
 * other checks set it directly and test rounding, the y flip and the filter for found objects.
 * Where a slot has a twin ending in _data, Qt Test runs the twin first to fill a table, then the
 * slot once per row, with columns fetched by name.
 */
#include "Framewright/Selection/SnapSpace.h"
#include "FramewrightCore/GeometryComparison.h"

#include <QTest>

Q_DECLARE_METATYPE(PixelRect)
Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(std::optional<int>)

// Overlay points (origin bottom-left, y upward) against grid pixels (origin top-left, y downward,
// half-open) on a view of 100 × 50 points.
class SnapSpaceTest : public QObject
{
    Q_OBJECT

private:
    static SnapSpace space(qreal scale) { return { scale, QSizeF(100, 50) }; }

private Q_SLOTS:
    void scaleComesFromTheGridWhenThereIsOne_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<std::optional<int>>("gridWidth");
        QTest::addColumn<qreal>("viewScale");
        QTest::addColumn<qreal>("scale");
        // The grid wins over the view's own scale: 300 pixels across 100 points give 3, not 2.
        QTest::newRow("grid") << QSizeF(100, 50) << std::optional<int>(300) << qreal(2) << qreal(3);
        QTest::newRow("no grid yet") << QSizeF(100, 50) << std::optional<int>() << qreal(2) << qreal(2);
        // A width of 0 cannot divide the grid's 300 pixels, so the view's scale of 1.5 is used.
        QTest::newRow("view without width") << QSizeF(0, 0) << std::optional<int>(300) << qreal(1.5) << qreal(1.5);
        QTest::newRow("no usable scale") << QSizeF(0, 0) << std::optional<int>() << qreal(0) << qreal(1);
    }

    void scaleComesFromTheGridWhenThereIsOne()
    {
        QFETCH(QSizeF, view);
        QFETCH(std::optional<int>, gridWidth);
        QFETCH(qreal, viewScale);
        QFETCH(qreal, scale);
        QCOMPARE(SnapSpace::of(view, gridWidth, viewScale).scale, scale);
    }

    void rectanglesTakeEveryPixelTheyTouch_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRectF>("points");
        QTest::addColumn<PixelRect>("pixels");
        // PixelRect lists left, top, right, bottom. The top comes from the upper edge, (50 - 15) ×
        // 2 = 70, and the bottom from (50 - 5) × 2 = 90.
        QTest::newRow("whole points at 2") << qreal(2) << QRectF(10, 5, 20, 10) << PixelRect { 20, 70, 60, 90 };
        // Left 20.4 drops to 20 and right 61.4 rises to 62; top 69.2 becomes 69 and bottom 89.4
        // becomes 90.
        QTest::newRow("fractions round outwards")
            << qreal(2) << QRectF(10.2, 5.3, 20.5, 10.1) << PixelRect { 20, 69, 62, 90 };
        QTest::newRow("fractional scale") << qreal(1.5) << QRectF(1, 1, 2, 2) << PixelRect { 1, 70, 5, 74 };
        QTest::newRow("whole view") << qreal(2) << QRectF(0, 0, 100, 50) << PixelRect { 0, 0, 200, 100 };
    }

    void rectanglesTakeEveryPixelTheyTouch()
    {
        QFETCH(qreal, scale);
        QFETCH(QRectF, points);
        QFETCH(PixelRect, pixels);
        QCOMPARE(space(scale).pixels(points), pixels);
    }

    void pixelsBecomePoints()
    {
        // The lower pixel edge sets y: 50 - 90 / 2 = 5. The height is (90 - 69) / 2 = 10.5.
        COMPARE_RECT(space(2).points({ 20, 69, 62, 90 }), QRectF(10, 5, 21, 10.5));
        // Whole points make the round trip unchanged.
        COMPARE_RECT(space(2).points(space(2).pixels(QRectF(10, 5, 20, 10))), QRectF(10, 5, 20, 10));
    }

    void pointsFallOnThePixelBelowThem_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPoint>("pixel");
        // Both axes round down, y after the flip: 10.9 × 2 = 21.8 gives 21, and (50 - 0.1) × 2 =
        // 99.8 gives 99.
        QTest::newRow("inside") << qreal(2) << QPointF(10.9, 0.1) << QPoint(21, 99);
        QTest::newRow("top-left corner") << qreal(2) << QPointF(0, 50) << QPoint(0, 0);
        // The view's far edge lies just outside the grid, where nothing is found.
        QTest::newRow("bottom-right corner") << qreal(2) << QPointF(100, 0) << QPoint(200, 100);
        QTest::newRow("fractional scale") << qreal(1.5) << QPointF(3.3, 47.7) << QPoint(4, 3);
    }

    void pointsFallOnThePixelBelowThem()
    {
        QFETCH(qreal, scale);
        QFETCH(QPointF, point);
        QFETCH(QPoint, pixel);
        QCOMPARE(space(scale).pixel(point), pixel);
    }

    void aWholeScreenIsNoObject_data()
    {
        QTest::addColumn<std::optional<PixelRect>>("found");
        QTest::addColumn<std::optional<QRectF>>("object");
        QTest::newRow("nothing found") << std::optional<PixelRect>() << std::optional<QRectF>();
        QTest::newRow("a card") << std::optional<PixelRect>({ 20, 70, 60, 90 })
                                << std::optional<QRectF>(QRectF(10, 5, 20, 10));
        // A find is dropped when it reaches 90 % of the view in both directions, the limit
        // included. Falling short in one direction, as in the last two rows, is enough to keep it.
        QTest::newRow("90 % both ways") << std::optional<PixelRect>({ 0, 0, 180, 90 }) << std::optional<QRectF>();
        QTest::newRow("the whole view") << std::optional<PixelRect>({ 0, 0, 200, 100 }) << std::optional<QRectF>();
        QTest::newRow("just under 90 % wide")
            << std::optional<PixelRect>({ 0, 0, 178, 100 }) << std::optional<QRectF>(QRectF(0, 0, 89, 50));
        QTest::newRow("just under 90 % high")
            << std::optional<PixelRect>({ 0, 0, 200, 89 }) << std::optional<QRectF>(QRectF(0, 5.5, 100, 44.5));
    }

    void aWholeScreenIsNoObject()
    {
        QFETCH(std::optional<PixelRect>, found);
        QFETCH(std::optional<QRectF>, object);
        const std::optional<QRectF> got = space(2).objectRect(found);
        // A failed comparison returns from the slot, so past this line both optionals are filled
        // or both are empty, and testing one is enough before reading the two.
        QCOMPARE(got.has_value(), object.has_value());
        if (got)
            COMPARE_RECT(*got, *object);
    }
};

QTEST_GUILESS_MAIN(SnapSpaceTest)
#include "tst_snapspace.moc"
