/*
 * Checks the geometry behind selecting part of a screen: display frames, conversion between global
 * and local rectangles, clamping, pixel sizes, finding a display, and placing the confirm bar,
 * loupe and size readout. Global coordinates have y growing upwards and can be negative, while
 * rectangles local to a display count y downwards from its top-left corner. Thus "below" means a
 * smaller y in the placement tests. The tests are mostly tables fed to one function, with rows
 * exactly on a limit and one step past it. Where Geometry offers the same function as
 * FramewrightGeometry, both must agree.
 */
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Geometry/Rects.h"
#include "GeometryComparison.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Comparisons with NaN are false, so a limit written the wrong way round would let it through. The
// scale and width rows use it for that reason.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Displays numbered 1, 2, 3 … in the order of their frames.
QList<DisplayGeometry> displaysOf(const QList<QRectF> &frames)
{
    // The number comes from the place in the list, not from the frame, so reversing the frames
    // also swaps the numbers.
    QList<DisplayGeometry> displays;
    for (qsizetype i = 0; i < frames.size(); ++i)
        displays << DisplayGeometry(std::uint32_t(i + 1), frames.at(i), 1);
    return displays;
}

} // namespace

class FramewrightGeometryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayKeepsIntegralFrameAndScaleOfAtLeastOne_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("storedFrame");
        QTest::addColumn<double>("storedScale");
        // The frame grows outwards to whole points: 0.5 to 800.75 becomes 0 to 801. No part of the
        // given frame is cut off.
        QTest::newRow("fractional frame") << QRectF(0.5, 0, 800.25, 600) << 2.0 << QRectF(0, 0, 801, 600) << 2.0;
        // Rounding goes down, not towards zero: -0.5 becomes -1 and the right edge 9.5 becomes 10,
        // hence a width of 11.
        QTest::newRow("negative origin floors down")
            << QRectF(-0.5, -1079.5, 10, 10) << 1.0 << QRectF(-1, -1080, 11, 11) << 1.0;
        QTest::newRow("negative extent standardised")
            << QRectF(100, 100, -100, -50) << 1.0 << QRectF(0, 50, 100, 50) << 1.0;
        // A scale below 1 is raised to 1, and so is NaN in the next row, while 1.25 further down
        // is kept as it is.
        QTest::newRow("scale below one") << QRectF(0, 0, 10, 10) << 0.5 << QRectF(0, 0, 10, 10) << 1.0;
        QTest::newRow("NaN scale") << QRectF(0, 0, 10, 10) << notANumber << QRectF(0, 0, 10, 10) << 1.0;
        QTest::newRow("fractional scale kept") << QRectF(0, 0, 10, 10) << 1.25 << QRectF(0, 0, 10, 10) << 1.25;
    }

    void displayKeepsIntegralFrameAndScaleOfAtLeastOne()
    {
        QFETCH(QRectF, frame);
        QFETCH(double, scale);
        QFETCH(QRectF, storedFrame);
        QFETCH(double, storedScale);
        const DisplayGeometry display(7, frame, scale);
        COMPARE_RECT(display.frame, storedFrame);
        QCOMPARE(display.scale, storedScale);
        // Equality compares the stored values, so a display made from the fractional frame equals
        // one made from the rounded frame. The ID counts as well, as the next check shows.
        QCOMPARE(display, DisplayGeometry(7, storedFrame, storedScale));
        QVERIFY(display != DisplayGeometry(8, storedFrame, storedScale));
    }

    void localAndGlobalRectangles_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QRectF>("global");
        QTest::addColumn<QRectF>("local");
        // Local y is the top of the frame minus the top of the rectangle: 900 - (700 + 100) = 100.
        // x only loses the left edge of the frame.
        QTest::newRow("primary display") << QRectF(0, 0, 1440, 900) << QRectF(100, 700, 200, 100)
                                         << QRectF(100, 100, 200, 100);
        QTest::newRow("display to the right")
            << QRectF(1440, 0, 1920, 1080) << QRectF(1540, 980, 100, 50) << QRectF(100, 50, 100, 50);
        // The top of this frame is -1080 + 1080 = 0, so local y is 0 - (-100 + 30) = 70. Negative
        // global values need no special case.
        QTest::newRow("display below the primary")
            << QRectF(0, -1080, 1920, 1080) << QRectF(10, -100, 20, 30) << QRectF(10, 70, 20, 30);
        QTest::newRow("display above, raised")
            << QRectF(-500, 900, 1280, 800) << QRectF(-500, 1670, 30, 30) << QRectF(0, 0, 30, 30);
        // The conversion doesn't round: 900 - (20.25 + 3.5) = 876.25.
        QTest::newRow("fractional rectangle")
            << QRectF(0, 0, 1440, 900) << QRectF(10.5, 20.25, 5.5, 3.5) << QRectF(10.5, 876.25, 5.5, 3.5);
    }

    void localAndGlobalRectangles()
    {
        QFETCH(QRectF, frame);
        QFETCH(QRectF, global);
        QFETCH(QRectF, local);
        const DisplayGeometry display(1, frame, 1);
        // Converting there and back must give the same rectangle, so each row tests both
        // directions.
        COMPARE_RECT(FramewrightGeometry::localRect(global, display), local);
        COMPARE_RECT(FramewrightGeometry::globalRect(local, display), global);
        COMPARE_RECT(Geometry::localRect(global, display), local);
        COMPARE_RECT(Geometry::globalRect(local, display), global);

        // A rectangle given with negative extents is standardised first, in either direction.
        const QRectF flippedGlobal(global.right(), global.bottom(), -global.width(), -global.height());
        const QRectF flippedLocal(local.right(), local.bottom(), -local.width(), -local.height());
        COMPARE_RECT(FramewrightGeometry::localRect(flippedGlobal, display), local);
        COMPARE_RECT(FramewrightGeometry::globalRect(flippedLocal, display), global);
    }

    void clampedLocalRect_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("clamped");
        // The size is settled first and the position after it: 4 × 4 grows to the minimum 8 × 8
        // and is then moved to the corner.
        QTest::newRow("grown to the minimum at the corner") << QRectF(-50, -50, 4, 4) << QRectF(0, 0, 8, 8);
        // The rectangle keeps its size and moves: 1440 - 100 = 1340 and 900 - 100 = 800.
        // Geometry::clamped differs here, as it cuts off what lies outside.
        QTest::newRow("moved in, not shrunk") << QRectF(1400, 850, 100, 100) << QRectF(1340, 800, 100, 100);
        // Only a rectangle larger than the display loses size, and just along the side that is too
        // long.
        QTest::newRow("wider than the display") << QRectF(-100, 10, 2000, 50) << QRectF(0, 10, 1440, 50);
        QTest::newRow("taller than the display") << QRectF(10, 10, 50, 5000) << QRectF(10, 0, 50, 900);
        QTest::newRow("inside stays") << QRectF(100, 100, 200, 100) << QRectF(100, 100, 200, 100);
        QTest::newRow("negative extent standardised") << QRectF(100, 100, -50, -50) << QRectF(50, 50, 50, 50);
        QTest::newRow("fractional made integral") << QRectF(10.5, 10.5, 100, 100) << QRectF(10, 10, 101, 101);
        // Growing has to come before moving. Moved in at its first size and grown afterwards, the
        // rectangle would reach past the edge; as it is, x is 1440 - 8 = 1432.
        QTest::newRow("small near the far corner") << QRectF(1439, 899, 2, 2) << QRectF(1432, 892, 8, 8);
    }

    void clampedLocalRect()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, clamped);
        // The frame's origin plays no part: only its size bounds the local rectangle.
        for (const QRectF &frame : { QRectF(0, 0, 1440, 900), QRectF(1920, -300, 1440, 900) }) {
            const DisplayGeometry display(1, frame, 2);
            COMPARE_RECT(
                FramewrightGeometry::clampedLocalRect(rect, display, FramewrightGeometry::minimumSelectionSize),
                clamped);
        }
    }

    void pixelSize_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("half point at scale 2") << QRectF(0, 0, 100.5, 50) << 2.0 << QSize(201, 100);
        // No side is less than one pixel, so an image of this size can always be made.
        QTest::newRow("zero width") << QRectF(0, 0, 0, 50) << 2.0 << QSize(1, 100);
        QTest::newRow("scale below one counts as one") << QRectF(0, 0, 100, 50) << 0.5 << QSize(100, 50);
        QTest::newRow("NaN scale counts as one") << QRectF(0, 0, 100, 50) << notANumber << QSize(100, 50);
        // 2.5 becomes 3 and 0.5 becomes 1; rounding halves to even would give 2 and 0.
        QTest::newRow("half rounds away from zero") << QRectF(0, 0, 2.5, 0.5) << 1.0 << QSize(3, 1);
        QTest::newRow("below a half pixel stays 1") << QRectF(0, 0, 0.4, 0.2) << 1.0 << QSize(1, 1);
        QTest::newRow("negative extent measured") << QRectF(0, 0, -10.4, -20.6) << 1.0 << QSize(10, 21);
        // Scaling comes before rounding: 101 * 1.5 = 151.5 gives 152, and 33 * 1.5 = 49.5 gives
        // 50.
        QTest::newRow("fractional scale") << QRectF(0, 0, 101, 33) << 1.5 << QSize(152, 50);
        QTest::newRow("NaN width") << QRectF(0, 0, notANumber, 10) << 1.0 << QSize(1, 10);
        // Converting a double beyond the range of int is undefined in C++, so the value is limited
        // before the conversion. NaN, in the row above, ends at 1.
        QTest::newRow("infinite width held") << QRectF(0, 0, infinity, 10) << 1.0 << QSize(INT_MAX, 10);
    }

    void pixelSize()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, scale);
        QFETCH(QSize, pixels);
        QCOMPARE(FramewrightGeometry::pixelSize(rect, scale), pixels);
        QCOMPARE(Geometry::pixelSize(rect, scale), pixels);
    }

    void displayContaining_data()
    {
        QTest::addColumn<QList<QRectF>>("frames");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("display"); // 1-based; 0 for none

        const QList<QRectF> sideBySide { QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080) };
        QTest::newRow("inside the first") << sideBySide << QPointF(100, 100) << 1;
        QTest::newRow("inside the second") << sideBySide << QPointF(2000, 1000) << 2;
        QTest::newRow("origin corner belongs") << sideBySide << QPointF(0, 0) << 1;
        // A frame includes its left and bottom edges but not its right and top ones, so a point on
        // a shared edge belongs to one display only.
        QTest::newRow("right edge belongs to the neighbour") << sideBySide << QPointF(1440, 450) << 2;
        // x 3360 is just outside every frame, so the nearest display is taken. Only an empty list
        // gives no display at all.
        QTest::newRow("right edge of the last: nearest") << sideBySide << QPointF(3360, 10) << 2;
        QTest::newRow("top edge: nearest is the display below") << sideBySide << QPointF(100, 900) << 1;
        // The distance is measured to the frame, not its centre: 1000 - 900 = 100 to the first
        // display, 1440 - 1430 = 10 to the second.
        QTest::newRow("above the first, nearer the second") << sideBySide << QPointF(1430, 1000) << 2;
        QTest::newRow("far away below") << sideBySide << QPointF(-5000, -5000) << 1;

        const QList<QRectF> withGap { QRectF(0, 0, 1000, 800), QRectF(1200, 0, 1000, 800) };
        QTest::newRow("gap, nearer the left") << withGap << QPointF(1090, 400) << 1;
        QTest::newRow("gap, nearer the right") << withGap << QPointF(1110, 400) << 2;
        // 1100 is 100 away from both frames. A later display must be strictly nearer to win, so
        // the earlier one stays.
        QTest::newRow("gap, tie keeps the earlier") << withGap << QPointF(1100, 400) << 1;
        const QList<QRectF> withGapReversed { withGap.at(1), withGap.at(0) };
        // Number 1 is now the right-hand display, which shows that list order breaks the tie and
        // not position on the desk.
        QTest::newRow("gap, tie keeps the earlier of the reversed list") << withGapReversed << QPointF(1100, 400) << 1;

        const QList<QRectF> overlapping { QRectF(0, 0, 1000, 800), QRectF(500, 0, 1000, 800) };
        QTest::newRow("overlap: first in list order") << overlapping << QPointF(700, 400) << 1;
        QTest::newRow("empty list") << QList<QRectF> {} << QPointF(0, 0) << 0;
    }

    void displayContaining()
    {
        QFETCH(QList<QRectF>, frames);
        QFETCH(QPointF, point);
        QFETCH(int, display);
        const auto found = FramewrightGeometry::displayContaining(point, displaysOf(frames));
        // IDs from displaysOf start at 1, which leaves 0 free to stand for no display.
        QCOMPARE(found ? int(found->displayID) : 0, display);
    }

    void displayMatching()
    {
        // ID 5 occurs twice with different frames, so the comparison below shows that the first
        // match is returned.
        const QList<DisplayGeometry> displays { DisplayGeometry(5, QRectF(0, 0, 10, 10), 1),
            DisplayGeometry(9, QRectF(10, 0, 10, 10), 1), DisplayGeometry(5, QRectF(20, 0, 10, 10), 1) };
        QCOMPARE(FramewrightGeometry::displayMatching(5, displays), displays.at(0));
        QCOMPARE(FramewrightGeometry::displayMatching(9, displays), displays.at(1));
        QCOMPARE(FramewrightGeometry::displayMatching(4, displays), std::nullopt);
        QCOMPARE(FramewrightGeometry::displayMatching(5, {}), std::nullopt);
    }

    void confirmBarFrame_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QRectF>("frame");
        const QSizeF bar(180, 36);
        const QRectF area(0, 0, 1000, 800);
        // Centred on the selection: 200 - 180 / 2 = 110. The bar's top stays 12 under the
        // selection: 300 - 12 - 36 = 252.
        QTest::newRow("centred below") << bar << QRectF(100, 300, 200, 100) << area << QRectF(110, 252, 180, 36);
        // Below would be 40 - 48 = -8, less than the margin of 8, so the bar goes inside, 12 above
        // the selection's lower edge: 40 + 12 = 52.
        QTest::newRow("no room below: inside") << bar << QRectF(100, 40, 200, 100) << area << QRectF(110, 52, 180, 36);
        // The inside position counts from the visible part: the selection's lower edge is -50, so
        // the area's edge 0 is used and y is 12.
        QTest::newRow("selection reaches below the area")
            << bar << QRectF(100, -50, 200, 100) << area << QRectF(110, 12, 180, 36);
        // 56 - 48 = 8 just meets the margin, so the limit itself still counts as room.
        QTest::newRow("exactly enough room below")
            << bar << QRectF(100, 56, 200, 100) << area << QRectF(110, 8, 180, 36);
        QTest::newRow("left edge") << bar << QRectF(0, 300, 50, 50) << area << QRectF(8, 252, 180, 36);
        QTest::newRow("right edge") << bar << QRectF(950, 300, 50, 50) << area << QRectF(812, 252, 180, 36);
        // The limits cross when the area is too narrow: 8 on the left, but 150 - 8 - 180 = -38 on
        // the right. The right limit is applied last and wins, so the bar sticks out on the left.
        QTest::newRow("narrow area: right limit wins")
            << bar << QRectF(0, 300, 100, 50) << QRectF(0, 0, 150, 800) << QRectF(-38, 252, 180, 36);
        QTest::newRow("offset area") << bar << QRectF(1500, 300, 200, 100) << QRectF(1440, 100, 1920, 1080)
                                     << QRectF(1510, 252, 180, 36);
        // The bar would span 110.5 to 290.5. Rounded outwards that is 110 to 291, so it gets one
        // point wider than asked for.
        QTest::newRow("fractional made integral")
            << bar << QRectF(100.5, 300, 200, 100) << area << QRectF(110, 252, 181, 36);
    }

    void confirmBarFrame()
    {
        QFETCH(QSizeF, size);
        QFETCH(QRectF, selection);
        QFETCH(QRectF, area);
        QFETCH(QRectF, frame);
        COMPARE_RECT(FramewrightGeometry::confirmBarFrame(size, selection, area), frame);
    }

    void loupeCircle_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QRectF>("square");
        const QRectF area(0, 0, 1000, 800);
        // The square keeps 18 from the pointer both ways: 500 + 18 = 518 and 400 - 18 - 120 = 262.
        QTest::newRow("right of and below the pointer") << QPointF(500, 400) << area << QRectF(518, 262, 120, 120);
        QTest::newRow("near the right edge: to the left") << QPointF(990, 400) << area << QRectF(852, 262, 120, 120);
        QTest::newRow("near the bottom: above") << QPointF(500, 100) << area << QRectF(518, 118, 120, 120);
        // Each axis flips on its own, so in the corner the square ends up on the other side of the
        // pointer both ways.
        QTest::newRow("bottom right corner: both") << QPointF(990, 100) << area << QRectF(852, 118, 120, 120);
        // The right edge is 854 + 18 + 120 = 992, exactly 8 inside the area. One point more, in
        // the next row, and it flips to 855 - 138 = 717.
        QTest::newRow("exactly fits on the right") << QPointF(854, 400) << area << QRectF(872, 262, 120, 120);
        QTest::newRow("one point too far right") << QPointF(855, 400) << area << QRectF(717, 262, 120, 120);
        QTest::newRow("exactly fits below") << QPointF(500, 146) << area << QRectF(518, 8, 120, 120);
        QTest::newRow("not made integral") << QPointF(500.5, 400.25) << area << QRectF(518.5, 262.25, 120, 120);
    }

    void loupeCircle()
    {
        QFETCH(QPointF, pointer);
        QFETCH(QRectF, area);
        QFETCH(QRectF, square);
        COMPARE_RECT(FramewrightGeometry::loupeCircle(pointer, 120, area), square);
    }

    void sizeReadoutFrame_data()
    {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QRectF>("bar"); // null for none
        QTest::addColumn<QRectF>("loupe"); // null for none
        QTest::addColumn<QRectF>("frame");
        const QRectF area(0, 0, 1000, 800), none;
        // Places are tried in order, each 12 from an edge of the selection. Without a bar these
        // are below, above, then inside at the bottom; the first is 300 - 12 - 24 = 264.
        QTest::newRow("below the selection")
            << QRectF(100, 300, 200, 100) << area << none << none << QRectF(100, 264, 80, 24);
        QTest::newRow("no room below: above")
            << QRectF(100, 10, 200, 100) << area << none << none << QRectF(100, 122, 80, 24);
        QTest::newRow("no room below or above: inside")
            << QRectF(100, 10, 200, 780) << area << none << none << QRectF(100, 22, 80, 24);
        // A bar already takes the place below, so the readout goes above: 400 + 12 = 412.
        QTest::newRow("with a bar: above")
            << QRectF(100, 300, 200, 100) << area << QRectF(110, 252, 180, 36) << none << QRectF(100, 412, 80, 24);
        // Above would end at 790 + 12 + 24 = 826, past the area. With a bar the inside place is at
        // the top, 790 - 12 - 24 = 754, away from the bar's own place at the bottom.
        QTest::newRow("with a bar, no room above: inside the top")
            << QRectF(100, 300, 200, 490) << area << QRectF(110, 252, 180, 36) << none << QRectF(100, 754, 80, 24);
        QTest::newRow("kept inside on the right")
            << QRectF(950, 300, 40, 100) << area << none << none << QRectF(912, 264, 80, 24);
        QTest::newRow("kept inside on the left")
            << QRectF(-50, 300, 400, 100) << area << none << none << QRectF(8, 264, 80, 24);
        // The readout stays in its row and moves sideways until it is 9 clear of the loupe: 130 +
        // 9 = 139. On the left it would start at 90 - 9 - 80 = 1, inside the margin, so that
        // column is ruled out.
        QTest::newRow("loupe in the way: column touching its zone")
            << QRectF(100, 300, 200, 100) << area << none << QRectF(90, 240, 40, 40) << QRectF(139, 264, 80, 24);
        // Both columns fit here, at 201 and 319. The second is nearer to the wanted x of 300 and
        // is taken.
        QTest::newRow("loupe in the way: nearer column")
            << QRectF(300, 300, 200, 100) << area << none << QRectF(290, 250, 20, 20) << QRectF(319, 264, 80, 24);
        // The columns are 299 - 9 - 80 = 210 and 381 + 9 = 390, each 90 from the wanted x of 300.
        QTest::newRow("loupe in the way: tie keeps the left column")
            << QRectF(300, 300, 200, 100) << area << none << QRectF(299, 250, 82, 82) << QRectF(210, 264, 80, 24);
        // A readout is placed even when no row is free. The inside row, 90 - 12 - 24 = 54, is used
        // although it overlaps the bar.
        QTest::newRow("nothing fits: last row anyway") << QRectF(10, 10, 80, 80) << QRectF(0, 0, 100, 100)
                                                       << QRectF(10, 60, 80, 20) << none << QRectF(10, 54, 80, 24);
        // As with the bar, the right limit wins: 10 - 8 - 80 = -78. The row isn't clamped, so y 14
        // lies above the area.
        QTest::newRow("area narrower than the margins")
            << QRectF(2, 2, 4, 4) << QRectF(0, 0, 10, 10) << none << none << QRectF(-78, 14, 80, 24);
        QTest::newRow("fractional made integral")
            << QRectF(100.5, 300, 200, 100) << area << none << none << QRectF(100, 264, 81, 24);
    }

    void sizeReadoutFrame()
    {
        QFETCH(QRectF, selection);
        QFETCH(QRectF, area);
        QFETCH(QRectF, bar);
        QFETCH(QRectF, loupe);
        QFETCH(QRectF, frame);
        // The tables hold plain rectangles, so a null one, with width and height both 0, is turned
        // into the empty optional that the function expects.
        const auto optionalBar = bar.isNull() ? std::nullopt : std::optional(bar);
        const auto optionalLoupe = loupe.isNull() ? std::nullopt : std::optional(loupe);
        COMPARE_RECT(
            FramewrightGeometry::sizeReadoutFrame(QSizeF(80, 24), selection, area, optionalBar, optionalLoupe), frame);
    }

    void distanceToLine_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QList<QPointF>>("line");
        QTest::addColumn<double>("distance");
        const QList<QPointF> segment { QPointF(0, 0), QPointF(10, 0) };
        QTest::newRow("above the middle") << QPointF(5, 3) << segment << 3.0;
        // Only the segment counts, not the endless line through it: the nearest point is the
        // start, and 4 and 3 give 5. On the endless line it would be 3.
        QTest::newRow("beyond the start") << QPointF(-4, 3) << segment << 5.0;
        QTest::newRow("beyond the end") << QPointF(13, 4) << segment << 5.0;
        QTest::newRow("on the line") << QPointF(7, 0) << segment << 0.0;
        // With no points the distance is infinite, so a check for "near enough" fails without a
        // special case.
        QTest::newRow("no points") << QPointF(1, 1) << QList<QPointF> {} << infinity;
        QTest::newRow("one point") << QPointF(3, 4) << QList<QPointF> { QPointF(0, 0) } << 5.0;
        // This segment has length zero, so projecting the point onto it would divide by zero. The
        // distance to the point itself is used: 3 and 4 give 5.
        QTest::newRow("two equal points") << QPointF(4, 5) << QList<QPointF> { QPointF(1, 1), QPointF(1, 1) } << 5.0;
        QTest::newRow("nearest on the second segment")
            << QPointF(12, 5) << QList<QPointF> { QPointF(0, 0), QPointF(10, 0), QPointF(10, 10) } << 2.0;
    }

    void distanceToLine()
    {
        QFETCH(QPointF, point);
        QFETCH(QList<QPointF>, line);
        QFETCH(double, distance);
        QCOMPARE(FramewrightGeometry::distance(point, line), distance);
    }

    void flippedY_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("height");
        QTest::addColumn<QRectF>("flipped");
        // The new y is height - y - rect height: 900 - 0 - 20 = 880. Subtracting y alone would put
        // the strip outside.
        QTest::newRow("top strip becomes bottom strip") << QRectF(10, 0, 50, 20) << 900.0 << QRectF(10, 880, 50, 20);
        QTest::newRow("centred stays centred") << QRectF(0, 400, 100, 100) << 900.0 << QRectF(0, 400, 100, 100);
        QTest::newRow("fractional") << QRectF(1.5, 2.25, 3, 4.5) << 10.0 << QRectF(1.5, 3.25, 3, 4.5);
        QTest::newRow("beyond the edge") << QRectF(0, -30, 10, 20) << 100.0 << QRectF(0, 110, 10, 20);
        // The formula works on the raw values, 100 - 10 + 4 = 94, and the height stays -4. Nothing
        // is standardised, so that flipping twice gives back the very same rectangle.
        QTest::newRow("negative extent kept") << QRectF(5, 10, 20, -4) << 100.0 << QRectF(5, 94, 20, -4);
    }

    void flippedY()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, height);
        QFETCH(QRectF, flipped);
        COMPARE_RECT(Rects::flippedY(rect, height), flipped);
        COMPARE_RECT(Rects::flippedY(Rects::flippedY(rect, height), height), rect);
    }

    void normalizedFlippedY()
    {
        // A line of text along the top of a 200 × 100 picture lies at the top of the unit square.
        COMPARE_RECT(Rects::normalizedFlippedY(QRectF(20, 0, 100, 10), QSizeF(200, 100)), QRectF(0.1, 0.9, 0.5, 0.1));
        // Flipped first, y is 100 - 75 - 25 = 0; then x and width are divided by 200, y and height
        // by 100.
        COMPARE_RECT(Rects::normalizedFlippedY(QRectF(0, 75, 50, 25), QSizeF(200, 100)), QRectF(0, 0, 0.25, 0.25));
        COMPARE_RECT(Rects::normalizedFlippedY(QRectF(0, 0, 200, 100), QSizeF(200, 100)), QRectF(0, 0, 1, 1));
    }

    void clampedRegion_data()
    {
        QTest::addColumn<QRectF>("rect"); // kept as given, not standardised
        QTest::addColumn<std::uint32_t>("displayID");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QRectF>("clamped");
        // What lies outside is cut off, not moved in: -10 to 90 becomes 0 to 90.
        QTest::newRow("cut at the top-left") << QRectF(-10, -10, 100, 100) << 1u << true << QRectF(0, 0, 90, 90);
        QTest::newRow("cut at the bottom-right")
            << QRectF(1400, 850, 100, 100) << 1u << true << QRectF(1400, 850, 40, 50);
        QTest::newRow("inside stays") << QRectF(10, 10, 100, 50) << 1u << true << QRectF(10, 10, 100, 50);
        QTest::newRow("fractional made integral")
            << QRectF(10.2, 10.7, 100, 100) << 1u << true << QRectF(10, 10, 101, 101);
        QTest::newRow("negative extent standardised")
            << QRectF(110, 60, -100, -50) << 1u << true << QRectF(10, 10, 100, 50);
        // At least one whole point has to remain on the display: -99 + 100 = 1 is just enough.
        QTest::newRow("exactly one point remains") << QRectF(-99, 10, 100, 100) << 1u << true << QRectF(0, 10, 1, 100);
        // The overlap is measured before rounding. Only 0.5 is left here; rounded outwards first,
        // it would become 1 and pass.
        QTest::newRow("half a point overlaps") << QRectF(-99.5, 10, 100, 100) << 1u << false << QRectF();
        QTest::newRow("wholly outside") << QRectF(2000, 0, 10, 10) << 1u << false << QRectF();
        QTest::newRow("only touches the edge") << QRectF(1440, 0, 10, 10) << 1u << false << QRectF();
        // No display in the list has ID 3. The region is dropped rather than moved to another
        // display.
        QTest::newRow("display gone") << QRectF(10, 10, 100, 50) << 3u << false << QRectF();
        // The rectangle is local to its display, so it is cut at the width 1920 and leaves 120.
        // The origin at x 1440 plays no part.
        QTest::newRow("second display uses its own size")
            << QRectF(1800, 10, 200, 50) << 2u << true << QRectF(1800, 10, 120, 50);
    }

    void clampedRegion()
    {
        QFETCH(QRectF, rect);
        QFETCH(std::uint32_t, displayID);
        QFETCH(bool, found);
        QFETCH(QRectF, clamped);
        CaptureRegion region;
        region.displayID = displayID;
        region.rect = rect;
        const QList<DisplayGeometry> displays { DisplayGeometry(1, QRectF(0, 0, 1440, 900), 2),
            DisplayGeometry(2, QRectF(1440, 0, 1920, 1080), 1) };
        const auto result = Geometry::clamped(region, displays);
        QCOMPARE(result.has_value(), found);
        // The result may be read only when it holds a value. The check above returns on a
        // mismatch, so found is enough to know that it does.
        if (found) {
            QCOMPARE(result->displayID, displayID);
            COMPARE_RECT(result->rect, clamped);
        }
    }
};

QTEST_GUILESS_MAIN(FramewrightGeometryTest)
#include "tst_framewrightgeometry.moc"
