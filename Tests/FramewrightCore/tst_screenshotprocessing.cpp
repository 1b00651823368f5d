/*
 * Checks the image operations applied to captures: the optional steps of ScreenshotProcessing,
 * flattening onto white, scaling and cropping of layer images, and placing a window on a backdrop.
 * Tests build small images with known colours, run one operation and read sizes and single pixels
 * back. Where an operation has nothing to do, the test compares cacheKey(), which is equal for two
 * QImages only if they share the same contents, so a needless copy fails. Slots build their own
 * images and depend on no order.
 */
#include "FramewrightCore/Imaging/ImageRedraw.h"
#include "FramewrightCore/Imaging/LayerImage.h"
#include "FramewrightCore/Imaging/ScreenshotProcessing.h"
#include "FramewrightCore/Imaging/WindowBackdrop.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QTest>

#include <limits>

namespace {

// The default RGB32 format has no alpha, so tests about transparency must pass an ARGB format. The
// fill is needed because a new QImage starts with uninitialised pixels.
QImage filled(int width, int height, QColor color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// Every column a different colour, so that crops and placements can be read back.
QImage columns(int width, int height)
{
    // The column number is spread over red (low byte) and green (high byte): column 300 is red 44,
    // green 1. Rows are identical, so a test must mark a row itself to check vertical placement.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x & 255, (x >> 8) & 255, 77));
    return image;
}

// 0.82 × 255 = 209.1, rounded to 209.
const QRgb frameGray = qRgb(209, 209, 209); // 0.82 of 255

} // namespace

class ScreenshotProcessingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valueSemantics()
    {
        // The three flags are, in order, conversion to sRGB, reduction to 1x and the border, as
        // the tests below show one by one. They are plain bools, so a changed order would still
        // compile.
        QVERIFY(ScreenshotProcessing {}.changesNothing());
        QVERIFY(!(ScreenshotProcessing { false, false, true }.changesNothing()));
        QCOMPARE((ScreenshotProcessing { true, false, true }), (ScreenshotProcessing { true, false, true }));
        QVERIFY(!(ScreenshotProcessing { true, false, false } == ScreenshotProcessing { false, true, false }));
        QCOMPARE(ScreenshotProcessing::borderGray, 0.82);
    }

    // Both sides are divided by the scale and rounded, with a minimum of 1. For 200×100 at 1.5
    // that is 133.3 and 66.7, giving 133×67; for 1×1 at 3 the rounded 0 is raised to 1.
    void retinaAtOneX_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("3x3 at 2: 1.5 rounds up") << QSize(3, 3) << qreal(2) << QSize(2, 2);
        QTest::newRow("1x1 at 3 stays 1x1") << QSize(1, 1) << qreal(3) << QSize(1, 1);
        QTest::newRow("200x100 at 1.5") << QSize(200, 100) << qreal(1.5) << QSize(133, 67);
        QTest::newRow("scale 1 leaves it") << QSize(5, 5) << qreal(1) << QSize(5, 5);
        QTest::newRow("scale below 1 leaves it") << QSize(5, 5) << qreal(0.5) << QSize(5, 5);
        QTest::newRow("NaN leaves it") << QSize(5, 5) << std::numeric_limits<qreal>::quiet_NaN() << QSize(5, 5);
    }

    void retinaAtOneX()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, scale);
        QFETCH(QSize, expected);
        const QImage image = filled(size.width(), size.height(), QColor(10, 200, 30));
        const QImage result = ScreenshotProcessing { false, true, false }.apply(image, scale);
        QCOMPARE(result.size(), expected);
        QCOMPARE(result.pixel(0, 0), qRgb(10, 200, 30));
        // Written as a negation so that NaN is included, for which both scale > 1 and scale <= 1
        // are false. In these cases the very same image data must come back.
        if (!(scale > 1))
            QCOMPARE(result.cacheKey(), image.cacheKey());
    }

    // The size reveals the order: halving gives 100×50 and a border of one pixel then makes
    // 102×52. Framing first would give 202×102, halved to 101×51.
    void allThreeStepsInOrder()
    {
        QImage image = filled(200, 100, QColor(40, 90, 160));
        // Only tags the image; the pixel values stay 40, 90, 160 and are now read as Display P3,
        // so the conversion to sRGB has to change them.
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        const QImage result = ScreenshotProcessing { true, true, true }.apply(image, 2);
        QCOMPARE(result.size(), QSize(102, 52));
        QCOMPARE(result.colorSpace(), QColorSpace(QColorSpace::SRgb));
        QVERIFY(!result.hasAlphaChannel());
        for (const QPoint corner : { QPoint(0, 0), QPoint(101, 0), QPoint(0, 51), QPoint(101, 51), QPoint(50, 0) })
            QCOMPARE(result.pixel(corner), frameGray);
        // The expected colour comes from Qt's own transform, not from a literal, so the test does
        // not depend on the rounding of one Qt version.
        const QRgb converted
            = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb).map(qRgb(40, 90, 160));
        // The first pixel inside the frame already has the capture's colour, which proves the
        // border is a single pixel wide.
        QCOMPARE(result.pixel(1, 1), converted);
        QCOMPARE(result.pixel(50, 25), converted);
    }

    // An image without a colour space gets the sRGB tag while its pixel values stay as they are;
    // there is no source space to convert from.
    void srgbNamesAnUntaggedCapture()
    {
        const QImage image = filled(4, 4, QColor(1, 2, 3));
        const QImage result = ScreenshotProcessing { true, false, false }.apply(image, 1);
        QCOMPARE(result.colorSpace(), QColorSpace(QColorSpace::SRgb));
        QCOMPARE(result.pixel(2, 2), qRgb(1, 2, 3));
    }

    void frameKeepsTransparencyInside()
    {
        QImage image = filled(6, 4, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
        image.setPixel(2, 2, qRgba(0, 0, 255, 255));
        // The scale of 2 has no effect with the 1x step off, and the border is still one pixel:
        // 6×4 becomes 8×6, and source pixel (2, 2) moves to (3, 3).
        const QImage result = ScreenshotProcessing { false, false, true }.apply(image, 2);
        QCOMPARE(result.size(), QSize(8, 6));
        QCOMPARE(result.pixel(0, 0), frameGray);
        QCOMPARE(result.pixel(7, 5), frameGray);
        // Source pixel (0, 0) must stay transparent. Filling the whole canvas with gray and
        // drawing the image over it would fail here.
        QCOMPARE(qAlpha(result.pixel(1, 1)), 0);
        QCOMPARE(result.pixel(3, 3), qRgba(0, 0, 255, 255));
    }

    void nothingToDoGivesTheImage()
    {
        const QImage image = filled(3, 3, Qt::red);
        // With no step switched on, the scale alone must not trigger a reduction.
        QCOMPARE(ScreenshotProcessing {}.apply(image, 2).cacheKey(), image.cacheKey());
        // A null image stays null even with the border requested, so no image made of border alone
        // appears.
        QVERIFY((ScreenshotProcessing { true, true, true }.apply(QImage(), 2).isNull()));
    }

    // Transparent pixels turn white and opaque ones keep their colour. The result must also lose
    // its alpha channel, not merely be opaque throughout.
    void onWhiteFlattens()
    {
        QImage image = filled(2, 1, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
        image.setPixel(1, 0, qRgba(0, 0, 0, 255));
        const auto flat = ImageRedraw::onWhite(image);
        QVERIFY(flat);
        QVERIFY(!flat->hasAlphaChannel());
        QCOMPARE(flat->pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(flat->pixel(1, 0), qRgb(0, 0, 0));
    }

    // The longer side is brought down to the limit and the other follows in proportion: 10×3000 at
    // 1000 gives 3.3, rounded to 3. For 4000×1 at 100 the short side would vanish, so it is held
    // at 1.
    void fitting_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("2:1 to the limit") << QSize(2000, 1000) << 1638 << QSize(1638, 819);
        QTest::newRow("tall") << QSize(10, 3000) << 1000 << QSize(3, 1000);
        QTest::newRow("a side never below 1") << QSize(4000, 1) << 100 << QSize(100, 1);
        QTest::newRow("within the limit") << QSize(100, 100) << 16384 << QSize(100, 100);
    }

    void fitting()
    {
        QFETCH(QSize, size);
        QFETCH(int, maxSide);
        QFETCH(QSize, expected);
        const QImage image = filled(size.width(), size.height(), Qt::darkCyan);
        const QImage result = LayerImage::fitting(image, maxSide);
        QCOMPARE(result.size(), expected);
        // An image within the limit comes back sharing its data, neither enlarged nor copied.
        if (expected == size)
            QCOMPARE(result.cacheKey(), image.cacheKey());
    }

    // The aspect is width divided by height, and the crop is the largest centred rectangle of that
    // shape. 300×100 at aspect 1 keeps 100 columns starting at (300 − 100) / 2 = 100. An unusable
    // aspect leaves the image whole.
    void fillingCropsTheCentre_data()
    {
        QTest::addColumn<qreal>("aspect");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QRect>("crop");
        QTest::newRow("square of a wide image") << qreal(1) << QSize(300, 100) << QRect(100, 0, 100, 100);
        QTest::newRow("wide of a square image") << qreal(2) << QSize(100, 100) << QRect(0, 25, 100, 50);
        QTest::newRow("same aspect") << qreal(3) << QSize(300, 100) << QRect(0, 0, 300, 100);
        QTest::newRow("zero aspect: whole image") << qreal(0) << QSize(300, 100) << QRect(0, 0, 300, 100);
        QTest::newRow("NaN aspect: whole image")
            << std::numeric_limits<qreal>::quiet_NaN() << QSize(300, 100) << QRect(0, 0, 300, 100);
    }

    void fillingCropsTheCentre()
    {
        QFETCH(qreal, aspect);
        QFETCH(QSize, imageSize);
        QFETCH(QRect, crop);
        QImage image = columns(imageSize.width(), imageSize.height());
        // The rows of columns() look alike, so a wrong top edge would go unnoticed without this
        // mark. Its blue of 3 cannot be mistaken for the 77 found elsewhere.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, crop.top(), qRgb(1, 2, 3)); // marks the crop's first row
        const QImage result = LayerImage::filling(aspect, image, LayerImage::maxSide);
        QCOMPARE(result.size(), crop.size());
        QCOMPARE(result.pixel(0, 0), qRgb(1, 2, 3));
        // One row below the mark the column colours are intact, so this pixel verifies the left
        // edge of the crop.
        QCOMPARE(result.pixel(0, 1), image.pixel(crop.left(), crop.top() + 1));
    }

    void fillingSharesTheSourcesRows_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("shares");
        QTest::newRow("premultiplied ARGB") << QImage::Format_ARGB32_Premultiplied << true;
        QTest::newRow("24-bit RGB") << QImage::Format_RGB888 << true;
        QTest::newRow("indexed") << QImage::Format_Indexed8 << true;
        // Eight pixels share a byte in this format, so a row cannot in general be addressed from
        // an arbitrary pixel; a separate copy is expected.
        QTest::newRow("one bit a pixel: a copy") << QImage::Format_Mono << false;
    }

    // A tall capture's crop is not copied; the crop stays right after its source is gone, and a
    // write to it leaves the source alone.
    void fillingSharesTheSourcesRows()
    {
        QFETCH(QImage::Format, format);
        QFETCH(bool, shares);
        QImage source = columns(60, 400).convertToFormat(format);
        source.setColorSpace(QColorSpace::DisplayP3);
        // The centred square of a 60×400 image: (400 − 60) / 2 = 170 rows are cut off above it.
        const QRect crop(0, 170, 60, 60);
        // Taken while the source is alive; copy() makes an independent image, so it stays valid
        // for the comparison after the source is released.
        const QImage expected = source.copy(crop);
        // constBits() does not detach, so this is the address of the buffer that filling() sees.
        // The result shares rows if its own first byte lies within that buffer.
        const uchar *rows = source.constBits();
        const qsizetype length = source.sizeInBytes();
        QImage result = LayerImage::filling(1, source, LayerImage::maxSide);
        QCOMPARE(result.size(), crop.size());
        QCOMPARE(result.colorSpace(), source.colorSpace());
        const bool inSource = result.constBits() >= rows && result.constBits() < rows + length;
        QCOMPARE(inSource, shares);
        // Drops the test's hold on the pixels. A crop pointing into this buffer has to keep it
        // alive itself, or the comparison below would read freed memory.
        source = QImage();
        QCOMPARE(result, expected);

        const QImage kept = columns(60, 400).convertToFormat(format);
        const QImage before = kept.copy(crop);
        QImage written = LayerImage::filling(1, kept, LayerImage::maxSide);
        // Writing must give the crop a buffer of its own first. Otherwise rows 170 to 229 of the
        // source would be cleared along with it.
        written.fill(0);
        QCOMPARE(kept.copy(crop), before);
    }

    void fillingThenFitting()
    {
        // The crop comes first: 3000×1000 becomes 1000×1000, then 500×500. Scaling before cropping
        // would leave a square of about 167.
        const QImage result = LayerImage::filling(1, columns(3000, 1000), 500);
        QCOMPARE(result.size(), QSize(500, 500));
    }

    void composeSizesAndLayers()
    {
        const QImage window = filled(100, 100, QColor(0, 200, 0));
        QImage picture(400, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (int y = 0; y < 100; ++y)
            for (int x = 200; x < 400; ++x)
                picture.setPixel(x, y, qRgb(0, 0, 255));

        // The padding is added on both sides, 100 + 2 × 20 = 140. To cover that height the picture
        // is enlarged 1.4 times and its overhang cut off left and right, so no yellow shows
        // although a colour is given.
        const auto canvas = WindowBackdrop::compose(window, picture, QColor(Qt::yellow), 20);
        QVERIFY(canvas);
        QCOMPARE(canvas->size(), QSize(140, 140));
        // The picture, 560 × 140 centred, shows its red half left of the centre and its blue half right.
        QCOMPARE(canvas->pixel(2, 70), qRgb(255, 0, 0));
        QCOMPARE(canvas->pixel(137, 70), qRgb(0, 0, 255));
        QCOMPARE(canvas->pixel(60, 2), qRgb(255, 0, 0));
        QCOMPARE(canvas->pixel(80, 137), qRgb(0, 0, 255));
        // The window covers 20 to 119 in both directions, so these two are its outermost corners
        // and (19, 19) is the last backdrop pixel before it.
        QCOMPARE(canvas->pixel(20, 20), qRgb(0, 200, 0));
        QCOMPARE(canvas->pixel(119, 119), qRgb(0, 200, 0));
        QCOMPARE(canvas->pixel(19, 19), qRgb(255, 0, 0));
    }

    void composeWithColourOrNothing()
    {
        const QImage window = filled(10, 10, QColor(0, 200, 0));
        // A null picture makes the colour fill the canvas of 10 + 2 × 4 = 18 pixels a side.
        const auto coloured = WindowBackdrop::compose(window, QImage(), QColor(Qt::yellow), 4);
        QVERIFY(coloured);
        QCOMPARE(coloured->size(), QSize(18, 18));
        QCOMPARE(coloured->pixel(0, 0), qRgb(255, 255, 0));
        QCOMPARE(coloured->pixel(4, 4), qRgb(0, 200, 0));

        // With neither picture nor colour the padding is still added, but stays transparent. The
        // window's last pixel is at 4 + 10 − 1 = 13.
        const auto bare = WindowBackdrop::compose(window, QImage(), std::nullopt, 4);
        QVERIFY(bare);
        QCOMPARE(qAlpha(bare->pixel(0, 0)), 0);
        QCOMPARE(bare->pixel(13, 13), qRgb(0, 200, 0));

        // Negative padding counts as 0; taken literally, 10 − 2 × 5 would leave no canvas.
        const auto unpadded = WindowBackdrop::compose(window, QImage(), QColor(Qt::yellow), -5);
        QVERIFY(unpadded);
        QCOMPARE(unpadded->size(), QSize(10, 10));
        QCOMPARE(unpadded->pixel(0, 0), qRgb(0, 200, 0));
    }

    // Looks for the smallest rectangle around the pixels whose alpha is at least the minimum.
    // Pixels (2, 1) and (5, 4) span columns 2 to 5 and rows 1 to 4, hence 4×4.
    void bounds_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("minimumAlpha");
        QTest::addColumn<QRect>("expected"); // null for none

        QImage clear = filled(8, 6, Qt::transparent, QImage::Format_ARGB32);
        // Shares its data with clear until the first setPixel() detaches it, so clear stays fully
        // transparent.
        QImage shape = clear;
        shape.setPixel(2, 1, qRgba(0, 0, 0, 255));
        shape.setPixel(5, 4, qRgba(0, 0, 0, 100));
        QTest::newRow("fully transparent") << clear << 1 << QRect();
        QTest::newRow("minimum 0 counts every pixel") << clear << 0 << QRect(0, 0, 8, 6);
        QTest::newRow("both pixels") << shape << 1 << QRect(2, 1, 4, 4);
        QTest::newRow("only the opaque one") << shape << 250 << QRect(2, 1, 1, 1);
        // The minimum equals the weaker pixel's alpha of 100, and that pixel still counts.
        QTest::newRow("premultiplied") << shape.convertToFormat(QImage::Format_ARGB32_Premultiplied) << 100
                                       << QRect(2, 1, 4, 4);
        // An image without an alpha channel counts as opaque everywhere, even at the highest
        // minimum.
        QTest::newRow("opaque image") << filled(3, 2, Qt::blue) << 255 << QRect(0, 0, 3, 2);
        QTest::newRow("empty image") << QImage() << 0 << QRect();
    }

    void bounds()
    {
        QFETCH(QImage, image);
        QFETCH(int, minimumAlpha);
        QFETCH(QRect, expected);
        const auto found = WindowBackdrop::bounds(image, quint8(minimumAlpha));
        // A null rectangle in the table stands for no bounds, as when no pixel reaches the minimum
        // or the image has none.
        if (expected.isNull())
            QCOMPARE(found, std::nullopt);
        else
            QCOMPARE(found, expected);
    }
};

QTEST_MAIN(ScreenshotProcessingTest)
#include "tst_screenshotprocessing.moc"
