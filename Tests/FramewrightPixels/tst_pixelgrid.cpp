/*
 * Checks the value types under the object search: the half-open arithmetic of PixelRect, the
 * conversion of images into a PixelGrid, and the numbers behind tolerances, levels and
 * SearchLimits. The grid tests pass tiny images through PixelGrid::fromImage and compare single
 * bytes, which pins down the layout: rows from the top, four bytes a pixel, red first,
 * premultiplied and in sRGB. Further tests show that a grid keeps its bytes when the memory or
 * image it came from changes.
 */
#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"
#include "FramewrightPixels/ObjectSnap/PixelGrid.h"
#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include "SnapCanvas.h"

#include <QColorSpace>
#include <QTest>

#include <limits>

class PixelGridTest : public QObject
{
    Q_OBJECT

private:
    // Copies the four bytes of one pixel so that they can be compared with a literal in one go.
    // The position must lie inside the grid, since four bytes are read from the pointer without a
    // check.
    static QByteArray pixelBytes(const PixelGrid &grid, int x, int y)
    {
        return QByteArray(reinterpret_cast<const char *>(grid.pixel(x, y)), 4);
    }

private Q_SLOTS:
    void rectMembers_data()
    {
        QTest::addColumn<PixelRect>("rect");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("empty");
        QTest::newRow("ordinary") << PixelRect { 2, 3, 10, 7 } << 8 << 4 << false;
        QTest::newRow("one pixel") << PixelRect { 5, 5, 6, 6 } << 1 << 1 << false;
        QTest::newRow("no width") << PixelRect { 5, 5, 5, 9 } << 0 << 4 << true;
        // The width is maxX − minX and is not clamped: 4 − 9 = −5. The rectangle counts as empty
        // although its height is 4.
        QTest::newRow("inside out") << PixelRect { 9, 5, 4, 9 } << -5 << 4 << true;
    }

    void rectMembers()
    {
        QFETCH(PixelRect, rect);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, empty);
        QCOMPARE(rect.width(), width);
        QCOMPARE(rect.height(), height);
        QCOMPARE(rect.isEmpty(), empty);
        QVERIFY(rect.contains(rect));
    }

    void rectContainment()
    {
        const PixelRect outer { 10, 10, 20, 20 };
        QVERIFY(outer.contains({ 10, 10, 20, 20 }));
        QVERIFY(outer.contains({ 12, 12, 18, 18 }));
        QVERIFY(!outer.contains({ 9, 12, 18, 18 }));
        QVERIFY(!outer.contains({ 12, 12, 21, 18 }));
        // Half-open: the max edges lie outside.
        QVERIFY(outer.containsPixel(10, 19));
        QVERIFY(!outer.containsPixel(20, 15));
        QVERIFY(!outer.containsPixel(15, 20));
        // The union takes the smaller minimums and the larger maximums: min(10, 0) = 0, min(10,
        // 15) = 10, max(20, 12) = 20, max(20, 30) = 30. The parentheses around the expected value
        // keep the macro from splitting it at its commas.
        QCOMPARE(outer.united({ 0, 15, 12, 30 }), (PixelRect { 0, 10, 20, 30 }));
    }

    void gridFromOpaqueImage()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        image.setPixelColor(2, 1, QColor(200, 100, 50));
        const std::optional<PixelGrid> grid = PixelGrid::fromImage(image);
        QVERIFY(grid);
        QCOMPARE(grid->width(), 3);
        QCOMPARE(grid->height(), 2);
        QCOMPARE(grid->bytes().size(), 3 * 2 * 4);
        // Red, green, blue, alpha in memory order; the first row is the image's top row.
        QCOMPARE(pixelBytes(*grid, 0, 0), QByteArray("\x0a\x14\x1e\xff", 4));
        QCOMPARE(pixelBytes(*grid, 2, 1), QByteArray("\xc8\x64\x32\xff", 4));
    }

    void gridIsPremultiplied()
    {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixelColor(0, 0, QColor(200, 100, 0, 128));
        const std::optional<PixelGrid> grid = PixelGrid::fromImage(image);
        QVERIFY(grid);
        const uchar *pixel = grid->pixel(0, 0);
        QCOMPARE(int(pixel[3]), 128);
        // 200 × 128 / 255 is about 100.4 and 100 × 128 / 255 about 50.2; a difference of 1 leaves
        // room for rounding.
        QVERIFY(qAbs(int(pixel[0]) - 100) <= 1);
        QVERIFY(qAbs(int(pixel[1]) - 50) <= 1);
        QCOMPARE(int(pixel[2]), 0);
    }

    void gridFromOtherFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("indexed") << int(QImage::Format_Indexed8);
        QTest::newRow("grayscale") << int(QImage::Format_Grayscale8);
        QTest::newRow("rgb888") << int(QImage::Format_RGB888);
        QTest::newRow("rgba64") << int(QImage::Format_RGBA64);
    }

    void gridFromOtherFormats()
    {
        QFETCH(int, format);
        QImage source(4, 3, QImage::Format_RGB32);
        source.fill(Qt::white);
        source.setPixelColor(1, 2, Qt::black);
        const std::optional<PixelGrid> grid = PixelGrid::fromImage(source.convertToFormat(QImage::Format(format)));
        QVERIFY(grid);
        QCOMPARE(pixelBytes(*grid, 0, 0), QByteArray("\xff\xff\xff\xff", 4));
        // The length is needed here: without it the literal would end at its first zero byte and
        // the array would be empty.
        QCOMPARE(pixelBytes(*grid, 1, 2), QByteArray("\x00\x00\x00\xff", 4));
    }

    void gridConvertsToSrgb()
    {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(QColor(0, 255, 0));
        // setColorSpace only labels the image and leaves its pixel values alone; the conversion to
        // sRGB is left to fromImage.
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        const std::optional<PixelGrid> grid = PixelGrid::fromImage(image);
        QVERIFY(grid);
        // Display P3 green lies outside sRGB: the red channel is pushed below zero and clipped.
        QCOMPARE(int(grid->pixel(0, 0)[0]), 0);
        QCOMPARE(int(grid->pixel(0, 0)[1]), 255);

        QImage expected = image.convertedToColorSpace(QColorSpace::SRgb);
        const QColor colour = expected.pixelColor(0, 0);
        QCOMPARE(int(grid->pixel(0, 0)[2]), colour.blue());
    }

    void gridOwnsItsBytes()
    {
        // An image over memory it does not own, already in the grid's format: the grid copies it.
        std::vector<uchar> memory(2 * 2 * 4, 10);
        {
            // Rows are 8 bytes apart, 2 pixels of 4 bytes each. The image merely borrows the
            // vector's memory, so a grid that shared it would read 99 after the fill below.
            const QImage borrowed(memory.data(), 2, 2, 8, QImage::Format_RGBA8888_Premultiplied);
            const std::optional<PixelGrid> grid = PixelGrid::fromImage(borrowed);
            QVERIFY(grid);
            std::fill(memory.begin(), memory.end(), 99);
            QCOMPARE(int(grid->pixel(1, 1)[0]), 10);
        }
        // A converted image lends its buffer, and copies of the grid share it.
        QImage image(3, 1, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        std::optional<PixelGrid> grid = PixelGrid::fromImage(image);
        QVERIFY(grid);
        const PixelGrid copy = *grid;
        // Neither the end of the first grid nor repainting the image may change the bytes the copy
        // sees.
        grid.reset();
        image.fill(Qt::white);
        QCOMPARE(pixelBytes(copy, 2, 0), QByteArray("\x01\x02\x03\xff", 4));
        QCOMPARE(copy.bytes().size(), 12);
    }

    void noGridWithoutPixels()
    {
        QVERIFY(!PixelGrid::fromImage(QImage()));
        QVERIFY(!PixelGrid::fromImage(QImage(0, 5, QImage::Format_RGB32)));
    }

    void memberwiseGridKeepsItsBytes()
    {
        QByteArray bytes(2 * 2 * 4, '\0');
        // Byte 12 is the red of pixel 1, 1: (1 × 2 + 1) × 4 = 12.
        bytes[12] = char(7);
        const PixelGrid grid(2, 2, bytes);
        QCOMPARE(grid.pixelCount(), 4);
        QCOMPARE(int(grid.pixel(1, 1)[0]), 7);
        QCOMPARE(grid.bytes(), bytes);
        QVERIFY(grid.containsPixel(1, 1));
        // Column and row have to be checked separately: with a width of 2, position 2, 0 has the
        // same offset as the valid pixel 0, 1.
        QVERIFY(!grid.containsPixel(2, 0));
        QVERIFY(!grid.containsPixel(0, -1));
    }

    void tolerancesAndLevels()
    {
        QCOMPARE(int(ObjectSnap::Tolerance::zero), 0);
        QCOMPARE(int(ObjectSnap::Tolerance::low), 7);
        QCOMPARE(int(ObjectSnap::Tolerance::medium), 13);
        QCOMPARE(int(ObjectSnap::Tolerance::high), 26);
        QCOMPARE(ObjectSnap::allTolerances.size(), size_t(4));
        QCOMPARE(ObjectSnap::allTolerances.back(), ObjectSnap::Tolerance::high);
        QCOMPARE(std::vector<int>(ObjectSnap::objectLevels.begin(), ObjectSnap::objectLevels.end()),
            (std::vector<int> { 2, 4, 7, 13 }));
    }

    void selectionLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("minimumSide");
        QTest::addColumn<qint64>("maximumPixels");
        QTest::addColumn<int>("rim");
        // The pixel limit is 40 % of the selection with a cap: 3840 × 2160 × 0.4 = 3,317,760
        // becomes 1,500,000, while 1920 × 1080 keeps its 829,440. The qint64 casts are needed
        // because a row's value must have the column's type.
        QTest::newRow("4K at 2x") << 3840 << 2160 << 2.0 << 24 << qint64(1'500'000) << 8;
        QTest::newRow("small at 1x") << 100 << 100 << 1.0 << 12 << qint64(4000) << 4;
        // 12 × 1.125 = 13.5 becomes 14, and 4 × 1.125 = 4.5 becomes 5.
        QTest::newRow("halves round away") << 1000 << 10 << 1.125 << 14 << qint64(4000) << 5;
        QTest::newRow("1.25") << 1920 << 1080 << 1.25 << 15 << qint64(829'440) << 5;
        // An infinite scale, like a scale of zero, is treated as 1 and gives the same limits as
        // the row at 1x.
        QTest::newRow("no scale yet") << 100 << 100 << std::numeric_limits<double>::infinity() << 12 << qint64(4000)
                                      << 4;
        QTest::newRow("zero scale") << 100 << 100 << 0.0 << 12 << qint64(4000) << 4;
    }

    void selectionLimits()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, scale);
        QFETCH(int, minimumSide);
        QFETCH(qint64, maximumPixels);
        QFETCH(int, rim);
        const ObjectSnap::SearchLimits limits = ObjectSnap::SearchLimits::forSelection(width, height, scale);
        QCOMPARE(limits.minimumSide, minimumSide);
        QCOMPARE(limits.maximumPixels, maximumPixels);
        QCOMPARE(limits.rim, rim);
    }
};

QTEST_GUILESS_MAIN(PixelGridTest)
#include "tst_pixelgrid.moc"
