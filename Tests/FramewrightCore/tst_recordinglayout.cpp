/*
 * Checks the arithmetic that sizes a recorded movie and its GIF, and that places and crops the
 * camera bubble. Most tests come in pairs: a _data slot fills a table of named rows, and Qt Test
 * runs the slot of the same name once per row, fetching the columns by name. The functions under
 * test get plain sizes and rectangles, so the tests share no state and do not depend on their
 * order. Only bubblePlacement() chains calls, passing the result of start() through anchor() and
 * frame() and back.
 */
#include "FramewrightCore/Recording/CameraBubbleLayout.h"
#include "FramewrightCore/Recording/RecordingOutputSize.h"

#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(LargestSize)
Q_DECLARE_METATYPE(CameraSize)

class RecordingLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movieSize_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("retinaAt1x");
        QTest::addColumn<LargestSize>("largest");
        QTest::addColumn<QSize>("size");
        QTest::newRow("scale 2") << QSizeF(1000, 600) << 2.0 << false << LargestSize::original << QSize(2000, 1200);
        // The cap applies to the shorter side in pixels: 1000 x 600 points at scale 2 are 2000 x
        // 1200, and 1080 / 1200 = 0.9 brings both sides down to 1800 x 1080.
        QTest::newRow("1080 cap") << QSizeF(1000, 600) << 2.0 << false << LargestSize::p1080 << QSize(1800, 1080);
        QTest::newRow("cap above size") << QSizeF(1000, 600) << 1.0 << false << LargestSize::p720 << QSize(1000, 600);
        // With the flag set, the scale of 2 is left out and one point becomes one pixel.
        QTest::newRow("retina at 1x") << QSizeF(1000, 600) << 2.0 << true << LargestSize::original << QSize(1000, 600);
        QTest::newRow("odd sides made even")
            << QSizeF(501.4, 3) << 1.0 << false << LargestSize::original << QSize(502, 4);
        QTest::newRow("tiny sides become 2") << QSizeF(0.4, 1) << 1.0 << false << LargestSize::original << QSize(2, 2);
        // A scale below 1 counts as 1, so 100 points stay 100 pixels instead of shrinking to 50.
        QTest::newRow("scale below 1") << QSizeF(100, 100) << 0.5 << false << LargestSize::original << QSize(100, 100);
        QTest::newRow("cap equal to the shorter side")
            << QSizeF(480, 1920) << 1.0 << false << LargestSize::p480 << QSize(480, 1920);
        // Width is the shorter side here, so it decides the factor: 480 / 600 = 0.8, and 1920 *
        // 0.8 = 1536.
        QTest::newRow("tall area capped on its width")
            << QSizeF(600, 1920) << 1.0 << false << LargestSize::p480 << QSize(480, 1536);
    }

    void movieSize()
    {
        QFETCH(QSizeF, points);
        QFETCH(double, scale);
        QFETCH(bool, retinaAt1x);
        QFETCH(LargestSize, largest);
        QFETCH(QSize, size);
        QCOMPARE(RecordingOutputSize::video(points, scale, retinaAt1x, largest), size);
    }

    void movieSizeOutsideTheDomain()
    {
        const double infinity = std::numeric_limits<double>::infinity();
        QCOMPARE(RecordingOutputSize::video(QSizeF(infinity, 10), 1, false, LargestSize::original), std::nullopt);
        QCOMPARE(RecordingOutputSize::video(QSizeF(10, 10), qQNaN(), false, LargestSize::original), std::nullopt);
        // The input is finite, but 2e12 pixels do not fit the int sides of a QSize, so no size
        // comes back.
        QCOMPARE(RecordingOutputSize::video(QSizeF(1e12, 10), 2, false, LargestSize::original), std::nullopt);
    }

    void gifSize_data()
    {
        QTest::addColumn<QSize>("movie");
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<QSize>("size");
        QTest::newRow("800 wide") << QSize(1920, 1080) << std::optional(800) << QSize(800, 450);
        // A GIF is never enlarged: a width above the movie's gives the movie's own size.
        QTest::newRow("wider than the movie") << QSize(1920, 1080) << std::optional(2000) << QSize(1920, 1080);
        QTest::newRow("no width") << QSize(1920, 1080) << std::optional<int>() << QSize(1920, 1080);
        // In proportion the height would be 1 * 10 / 1000 = 0.01, which must not round down to an
        // empty picture.
        QTest::newRow("height at least 1") << QSize(1000, 1) << std::optional(10) << QSize(10, 1);
        // 3 * 2 / 4 = 1.5 becomes 2. Unlike movie sides, GIF sides may be odd, as the 1 in the row
        // above shows.
        QTest::newRow("height rounds half away") << QSize(4, 3) << std::optional(2) << QSize(2, 2);
        QTest::newRow("zero width") << QSize(640, 480) << std::optional(0) << QSize(640, 480);
    }

    void gifSize()
    {
        QFETCH(QSize, movie);
        QFETCH(std::optional<int>, width);
        QFETCH(QSize, size);
        QCOMPARE(RecordingOutputSize::gif(movie, width), size);
    }

    void bubbleSide_data()
    {
        QTest::addColumn<CameraSize>("size");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("side");
        // A margin of 24 is kept on both sides of the bubble, so a width of 100 leaves 100 - 2 *
        // 24 = 52, less than the 176 of a large bubble.
        QTest::newRow("narrow area") << CameraSize::large << QRectF(0, 0, 100, 400) << 52.0;
        // The margins would leave only 60 - 48 = 12; the side stops shrinking at 32.
        QTest::newRow("small area") << CameraSize::large << QRectF(0, 0, 60, 60) << 32.0;
        QTest::newRow("room to spare") << CameraSize::large << QRectF(0, 0, 1000, 800) << 176.0;
        QTest::newRow("small bubble") << CameraSize::small << QRectF(0, 0, 1000, 800) << 96.0;
    }

    void bubbleSide()
    {
        QFETCH(CameraSize, size);
        QFETCH(QRectF, area);
        QFETCH(double, side);
        QCOMPARE(CameraBubbleLayout::side(size, area), side);
    }

    void bubblePlacement()
    {
        using namespace CameraBubbleLayout;
        const QRectF area(100, 200, 1000, 800);
        // A bubble starts at the right edge and the minimum y, 24 in from both: x is 948 and y is
        // 224.
        const QRectF first = start(CameraSize::medium, area);
        QCOMPARE(first, QRectF(100 + 1000 - 24 - 128, 224, 128, 128));

        // The anchor follows the area: the bubble keeps its corner when the area moves and grows.
        const QPointF anchored = anchor(first, area);
        const QRectF moved(0, 0, 2000, 1000);
        const QRectF following = frame(anchored, side(CameraSize::medium, moved), moved);
        QCOMPARE(following.size(), QSizeF(128, 128));
        // The anchor is a fraction of the free room, not of the area: (948 - 100) / (1000 - 128) =
        // 848 / 872. The same fraction of the new free room, 2000 - 128, gives the new x.
        QCOMPARE(following.x(), 848.0 / 872.0 * (2000 - 128));
        QCOMPARE(anchor(following, moved), anchored);

        // A bubble as wide as the area has x 1; one larger than the area sits at the minimum corner.
        QCOMPARE(anchor(QRectF(0, 0, 100, 50), QRectF(0, 0, 100, 400)).x(), 1.0);
        // With no free height y is 0, while no free width gives x 1, so a bubble without room to
        // move is still anchored to the corner where it starts.
        QCOMPARE(anchor(QRectF(0, 0, 100, 400), QRectF(0, 0, 100, 400)).y(), 0.0);
        // The free width is 1000 - 1200 = -200. Multiplied by an anchor of 1 it would push the
        // bubble to x -100, so negative room has to count as none.
        QCOMPARE(frame(QPointF(1, 1), 1200, area), QRectF(100, 200, 1200, 1200));
        // A start in an area too small for the smallest bubble is not kept inside.
        QCOMPARE(start(CameraSize::small, QRectF(0, 0, 40, 40)), QRectF(40 - 24 - 32, 24, 32, 32));
    }

    void keptInside_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("kept");
        QTest::newRow("inside") << QRectF(10, 10, 20, 20) << QRectF(10, 10, 20, 20);
        QTest::newRow("past the minimum") << QRectF(-10, -5, 20, 20) << QRectF(0, 0, 20, 20);
        QTest::newRow("past the maximum") << QRectF(95, 190, 20, 20) << QRectF(80, 180, 20, 20);
        // A rectangle wider than the area is centred on that axis, (100 - 150) / 2 = -50, unlike
        // frame(), which puts it at the minimum corner. The other axis is handled on its own.
        QTest::newRow("larger than the area") << QRectF(-10, 0, 150, 20) << QRectF(-50, 0, 150, 20);
    }

    void keptInside()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, kept);
        QCOMPARE(CameraBubbleLayout::keptInside(rect, QRectF(0, 0, 100, 200)), kept);
    }

    void pictureCrop_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("bubble");
        QTest::addColumn<QRect>("crop");
        // The crop is the largest centred part with the bubble's proportions: 240 x 240, with (320
        // - 240) / 2 = 40 cut from each side.
        QTest::newRow("wide camera, square bubble") << QSize(320, 240) << QSize(128, 128) << QRect(40, 0, 240, 240);
        QTest::newRow("camera filling a wide area") << QSize(640, 480) << QSize(1920, 1080) << QRect(0, 60, 640, 360);
        QTest::newRow("same proportions keep everything")
            << QSize(1280, 720) << QSize(1920, 1080) << QRect(0, 0, 1280, 720);
        // Half the margin is (322 - 240) / 2 = 41, which is moved down to 40.
        QTest::newRow("an odd margin starts on an even pixel")
            << QSize(322, 240) << QSize(128, 128) << QRect(40, 0, 240, 240);
        // The height in proportion is 4 * 1 / 1000, raised to 1. The start, (1000 - 1) / 2 =
        // 499.5, comes down to the even 498.
        QTest::newRow("never less than a pixel") << QSize(4, 1000) << QSize(1000, 1) << QRect(0, 498, 4, 1);
        QTest::newRow("no picture") << QSize(0, 0) << QSize(128, 128) << QRect();
        QTest::newRow("no bubble") << QSize(320, 240) << QSize(0, 128) << QRect();
    }

    void pictureCrop()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, bubble);
        QFETCH(QRect, crop);
        QCOMPARE(CameraBubbleLayout::pictureCrop(picture, bubble), crop);
    }
};

QTEST_GUILESS_MAIN(RecordingLayoutTest)
#include "tst_recordinglayout.moc"
