/*
 * Checks the redaction of picture areas, from the choice of mode to the finished image. A
 * rectangle in points is first turned into whole pixels, then patch makes a covering picture for
 * it, and apply draws such patches over the source. The scale, in pixels per point, links the two
 * units throughout. The blur is compared with a slow reference implementation written here, and
 * the other modes with colours that can be worked out by hand.
 */
#include "FramewrightPixels/Redaction/EditorRedaction.h"
#include "FramewrightPixels/Redaction/RedactionFilters.h"

#include <QColorSpace>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <vector>

// These declarations let the types serve as columns in the data tables.
Q_DECLARE_METATYPE(EditorRedactionMode)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Every pixel differs from its neighbours, with a little alpha variety in one corner.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        // A step to the right adds 7 to red and a step down adds 5 to green, both modulo 256, so
        // neighbours differ even where a value wraps. Alpha is 255, so premultiplied and plain
        // colour values are the same.
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256, 255));
    }
    return image;
}

// Returns the largest gap in any single channel, alpha included, so one bad pixel is enough to
// show. The loops follow the size of a, so b must be at least as large; callers compare sizes
// beforehand.
int largestDifference(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return largest;
}

// The textbook blur: a sampled Gaussian kernel out to four deviations, the picture's edge pixels
// repeated beyond it, applied across and then down.
QImage exactGaussian(const QImage &image, double sigma)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // For a deviation of 6 the radius is 24, which makes 49 samples.
    const int radius = int(std::ceil(4 * sigma));
    std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[size_t(i + radius)] = std::exp(-double(i * i) / (2 * sigma * sigma));
    // The weights must add up to 1, otherwise the blur would lighten or darken the picture.
    for (double &k : kernel)
        k /= total;
    const int w = source.width();
    const int h = source.height();
    // The result of the first pass stays in doubles, so rounding happens just once, after the
    // second pass.
    std::vector<double> across(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int i = -radius; i <= radius; ++i) {
                // Clamping repeats the border pixel: at x = 0 the samples for i = -3, -2 and -1
                // all read column 0.
                const QRgb p = source.pixel(std::clamp(x + i, 0, w - 1), y);
                const double k = kernel[size_t(i + radius)];
                double *out = &across[(size_t(y) * size_t(w) + size_t(x)) * 4];
                out[0] += k * qRed(p);
                out[1] += k * qGreen(p);
                out[2] += k * qBlue(p);
                out[3] += k * qAlpha(p);
            }
        }
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum[4] = { 0, 0, 0, 0 };
            for (int i = -radius; i <= radius; ++i) {
                // The second pass reads the rows already blurred across, clamped at top and bottom
                // in the same way. Two passes give the full two-dimensional Gaussian because its
                // kernel is a product of the two directions.
                const double *in = &across[(size_t(std::clamp(y + i, 0, h - 1)) * size_t(w) + size_t(x)) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += kernel[size_t(i + radius)] * in[c];
            }
            result.setPixel(x, y,
                qRgba(int(std::lround(sum[0])), int(std::lround(sum[1])), int(std::lround(sum[2])),
                    int(std::lround(sum[3]))));
        }
    }
    return result;
}

// An image without pixels passes too, so this check says nothing about the size.
bool allPixels(const QImage &image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != colour)
                return false;
        }
    }
    return true;
}

} // namespace

class EditorRedactionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modes()
    {
        // The order of the list is not the order of the raw values: solid comes first but has the
        // value 2.
        QCOMPARE(EditorRedactionModes::allCases(),
            (QList<EditorRedactionMode> {
                EditorRedactionMode::solid, EditorRedactionMode::pixelate, EditorRedactionMode::blur }));
        QCOMPARE(EditorRedactionModes::rawValue(EditorRedactionMode::solid), 2);
        QCOMPARE(EditorRedactionModes::fromRawValue(0), EditorRedactionMode::pixelate);
        QCOMPARE(EditorRedactionModes::fromRawValue(1), EditorRedactionMode::blur);
        QCOMPARE(EditorRedactionModes::fromRawValue(2), EditorRedactionMode::solid);
        // Unknown numbers give no mode here. The fallback belongs to fromStoredValue, tested
        // below.
        QVERIFY(!EditorRedactionModes::fromRawValue(3));
        QVERIFY(!EditorRedactionModes::fromRawValue(-1));
        QCOMPARE(EditorRedactionModes::title(EditorRedactionMode::pixelate), QStringLiteral("Pixelate (not secure)"));
        QCOMPARE(EditorRedactionModes::title(EditorRedactionMode::blur), QStringLiteral("Blur (not secure)"));
        QCOMPARE(EditorRedactionModes::title(EditorRedactionMode::solid), QStringLiteral("Solid"));
    }

    void storedValues_data()
    {
        QTest::addColumn<std::optional<qint64>>("stored");
        QTest::addColumn<EditorRedactionMode>("mode");
        // A missing value and an unknown one such as 7 or -1 both become solid, the one mode whose
        // title does not say "not secure".
        QTest::newRow("missing") << std::optional<qint64>() << EditorRedactionMode::solid;
        QTest::newRow("0") << std::optional<qint64>(0) << EditorRedactionMode::pixelate;
        QTest::newRow("1") << std::optional<qint64>(1) << EditorRedactionMode::blur;
        QTest::newRow("2") << std::optional<qint64>(2) << EditorRedactionMode::solid;
        QTest::newRow("7") << std::optional<qint64>(7) << EditorRedactionMode::solid;
        QTest::newRow("-1") << std::optional<qint64>(-1) << EditorRedactionMode::solid;
    }

    void storedValues()
    {
        QFETCH(std::optional<qint64>, stored);
        QFETCH(EditorRedactionMode, mode);
        QCOMPARE(EditorRedactionModes::fromStoredValue(stored), mode);
    }

    void pixelRects_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("whole points") << QRectF(2, 3, 10, 4) << 1.0 << QRect(2, 3, 10, 4);
        // The edges 2.5 and 12.6 grow to 2 and 13, a width of 11; 3.2 and 7.6 grow to 3 and 8, a
        // height of 5.
        QTest::newRow("fractions grow outwards") << QRectF(2.5, 3.2, 10.1, 4.4) << 1.0 << QRect(2, 3, 11, 5);
        // Scaling comes before rounding: 5 to 25.2 becomes 5 to 26, and 6.4 to 15.2 becomes 6 to
        // 16. Rounding first and doubling afterwards would cover more than needed.
        QTest::newRow("scale 2") << QRectF(2.5, 3.2, 10.1, 4.4) << 2.0 << QRect(5, 6, 21, 10);
        // The far edge is 3.0 points, or pixel 30, apart from floating-point error. Plain rounding
        // up could turn such an error into a thirtieth column.
        QTest::newRow("a hair past a whole pixel is not a pixel")
            << QRectF(0.1, 0.1, 2.9, 2.9) << 10.0 << QRect(1, 1, 29, 29);
        // The picture is 40 by 30 pixels, so 5 columns are lost on the left and 5 rows at the
        // bottom.
        QTest::newRow("clipped") << QRectF(-5, 25, 10, 10) << 1.0 << QRect(0, 25, 5, 5);
        QTest::newRow("outside") << QRectF(50, 50, 10, 10) << 1.0 << QRect();
        // Column 40 is the first one outside the picture, so a shared edge covers no pixel.
        QTest::newRow("touching the edge only") << QRectF(40, 0, 10, 10) << 1.0 << QRect();
    }

    void pixelRects()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, scale);
        QFETCH(QRect, pixels);
        const QImage image = gradient(40, 30);
        QCOMPARE(EditorRedaction::pixelRect(rect, scale, image), pixels);
    }

    void solidCoversEveryPixelItTouches()
    {
        const QImage source = gradient(40, 30);
        const auto patch = EditorRedaction::patch(source, QRectF(2.5, 3.2, 10.1, 4.4), 1, EditorRedactionMode::solid);
        QVERIFY(patch);
        // The patch reports the grown rectangle, not the one asked for, so that its picture is not
        // stretched when drawn.
        QCOMPARE(patch->rect, QRectF(2, 3, 11, 5));
        QCOMPARE(patch->image.size(), QSize(11, 5));
        QVERIFY(allPixels(patch->image, qRgba(0, 0, 0, 255)));

        // At 2 pixels per point the rectangle is in points, its picture in pixels.
        const auto doubled = EditorRedaction::patch(source, QRectF(1.25, 1, 5, 5), 2, EditorRedactionMode::solid);
        QVERIFY(doubled);
        // Across, 1.25 to 6.25 points is 2.5 to 12.5 pixels, which grows to 2 to 13. Those 11
        // pixels are 5.5 points, so the rectangle may end on half points.
        QCOMPARE(doubled->rect, QRectF(1, 1, 5.5, 5));
        QCOMPARE(doubled->image.size(), QSize(11, 10));
    }

    void nothingToCover_data()
    {
        QTest::addColumn<QRectF>("rect");
        // The mode travels as an int and is cast back in the test.
        QTest::addColumn<int>("mode");
        QTest::newRow("outside, solid") << QRectF(100, 100, 20, 20) << int(EditorRedactionMode::solid);
        QTest::newRow("outside, blur") << QRectF(-40, 0, 20, 20) << int(EditorRedactionMode::blur);
        // This rectangle lies inside the picture but has no area, and so gives no patch either.
        QTest::newRow("no width") << QRectF(10, 10, 0, 20) << int(EditorRedactionMode::pixelate);
    }

    void nothingToCover()
    {
        QFETCH(QRectF, rect);
        QFETCH(int, mode);
        QVERIFY(!EditorRedaction::patch(gradient(40, 30), rect, 1, EditorRedactionMode(mode)));
        // A null image has no pixels to cover, whatever the rectangle.
        QVERIFY(!EditorRedaction::patch(QImage(), QRectF(0, 0, 5, 5), 1, EditorRedactionMode::solid));
    }

    void pixelatingLessThanABlockGivesOneColour()
    {
        const QImage source = gradient(40, 30);
        const auto patch = EditorRedaction::patch(source, QRectF(3, 4, 9, 7), 1, EditorRedactionMode::pixelate);
        QVERIFY(patch);
        QCOMPARE(patch->image.size(), QSize(9, 7));
        QVERIFY(allPixels(patch->image, patch->image.pixel(0, 0)));
        // The corner of the source there is (21, 20, 21). A different colour shows that the block
        // is not just filled from its first pixel.
        QVERIFY(patch->image.pixel(0, 0) != source.pixel(3, 4));
    }

    void pixelateMakesBlocksOfTheMean()
    {
        // 24 × 12 at scale 1: two 12-pixel blocks, each the mean of its half.
        QImage source(24, 12, QImage::Format_RGB32);
        source.fill(qRgb(200, 0, 0));
        // The temporary painter is destroyed at the end of the statement, so its drawing is
        // finished before the image is used again.
        QPainter(&source).fillRect(QRect(12, 0, 12, 12), qRgb(0, 0, 100));
        // The left block now holds six columns of red 100 and six of red 200, hence the mean of
        // 150 below.
        QPainter(&source).fillRect(QRect(0, 0, 6, 12), qRgb(100, 0, 0));
        const auto patch = EditorRedaction::patch(source, QRectF(0, 0, 24, 12), 1, EditorRedactionMode::pixelate);
        QVERIFY(patch);
        QCOMPARE(patch->image.pixel(0, 0), qRgb(150, 0, 0));
        // Columns 11 and 12 lie on either side of the border between the blocks, so a shifted grid
        // would show up here.
        QCOMPARE(patch->image.pixel(11, 11), qRgb(150, 0, 0));
        QCOMPARE(patch->image.pixel(12, 0), qRgb(0, 0, 100));
    }

    void blurMatchesAnExactGaussian_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        // Neither 70 nor 45 is a multiple of the 8-pixel block, so partial blocks at the borders
        // are covered as well.
        QTest::newRow("scale 1") << 1.0 << QSize(70, 45);
        QTest::newRow("scale 2: 16-pixel blocks, deviation 12") << 2.0 << QSize(100, 60);
        QTest::newRow("narrower than a block") << 1.0 << QSize(5, 40);
    }

    void blurMatchesAnExactGaussian()
    {
        QFETCH(double, scale);
        QFETCH(QSize, size);
        const QImage source = gradient(size.width(), size.height());
        const auto blurred = RedactionFilters::blurred(source, scale);
        QVERIFY(blurred);
        QCOMPARE(blurred->size(), size);
        // The blur works on a pixelated picture, not on the source itself, so the reference starts
        // from the same blocks. Their side is 8 points and the deviation 6, smaller blocks than
        // the 12 of the pixelate mode.
        const auto blocks = RedactionFilters::pixelated(source, 8 * scale);
        QVERIFY(blocks);
        // The shares of whole blocks against samples of the curve: a level or two apart at most.
        QVERIFY2(largestDifference(*blurred, exactGaussian(*blocks, 6 * scale)) <= 3,
            qPrintable(QString::number(largestDifference(*blurred, exactGaussian(*blocks, 6 * scale)))));
    }

    void blurRepeatsEdges()
    {
        // A flat picture stays flat to its very edge: nothing dark comes in from outside.
        QImage flat(37, 23, QImage::Format_RGB32);
        flat.fill(qRgb(240, 200, 10));
        const auto blurred = RedactionFilters::blurred(flat, 1);
        QVERIFY(blurred);
        QVERIFY(allPixels(*blurred, qRgb(240, 200, 10)));

        // The area is taken from the middle of a larger picture. Its corner must stay fully
        // opaque, since a patch that faded at its border would let the original show through.
        const auto patch
            = EditorRedaction::patch(gradient(60, 40), QRectF(10, 10, 30, 20), 1, EditorRedactionMode::blur);
        QVERIFY(patch);
        QCOMPARE(patch->rect, QRectF(10, 10, 30, 20));
        QCOMPARE(patch->image.size(), QSize(30, 20));
        QCOMPARE(qAlpha(patch->image.pixel(0, 0)), 255);
    }

    void applyingNothingGivesTheSameImage()
    {
        const QImage source = gradient(40, 30);
        const auto result = EditorRedaction::apply({}, source, 1);
        QVERIFY(result);
        // Equal cache keys mean that the same image data is handed back. Comparing pixels would
        // not tell it from a copy.
        QCOMPARE(result->cacheKey(), source.cacheKey());
    }

    void laterPatchWins()
    {
        const QImage source = gradient(40, 30);
        QImage red(10, 10, QImage::Format_ARGB32_Premultiplied);
        red.fill(Qt::red);
        QImage blue(10, 10, QImage::Format_ARGB32_Premultiplied);
        blue.fill(Qt::blue);
        // The squares overlap from 5 to 10, and patches are drawn in list order, so (7, 7) ends up
        // blue. Pixel (14, 14) is the last one of the blue square, and (20, 20) lies outside both.
        const auto result
            = EditorRedaction::apply({ { red, QRectF(0, 0, 10, 10) }, { blue, QRectF(5, 5, 10, 10) } }, source, 1);
        QVERIFY(result);
        QCOMPARE(result->size(), source.size());
        QCOMPARE(result->pixel(2, 2), qRgb(255, 0, 0));
        QCOMPARE(result->pixel(7, 7), qRgb(0, 0, 255));
        QCOMPARE(result->pixel(14, 14), qRgb(0, 0, 255));
        QCOMPARE(result->pixel(20, 20), source.pixel(20, 20));

        // At 2 pixels per point a patch lands on the pixels its points name.
        QImage black(4, 4, QImage::Format_ARGB32_Premultiplied);
        black.fill(Qt::black);
        // Points 1 to 3 are pixels 2 to 6 at this scale, just the size of the 4 by 4 patch. The
        // checks take its first and last pixel and then the nearest ones outside, which must keep
        // the source colour.
        const auto doubled = EditorRedaction::apply({ { black, QRectF(1, 1, 2, 2) } }, source, 2);
        QCOMPARE(doubled->pixel(2, 2), qRgb(0, 0, 0));
        QCOMPARE(doubled->pixel(5, 5), qRgb(0, 0, 0));
        QCOMPARE(doubled->pixel(6, 6), source.pixel(6, 6));
        QCOMPARE(doubled->pixel(1, 1), source.pixel(1, 1));
    }

    void colourSpaceKept()
    {
        QImage wide = gradient(30, 20);
        wide.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        for (const EditorRedactionMode mode : EditorRedactionModes::allCases()) {
            const auto patch = EditorRedaction::patch(wide, QRectF(2, 2, 10, 10), 1, mode);
            QVERIFY(patch);
            QCOMPARE(patch->image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        }
        // The patch can be dereferenced directly, because the loop above has already made the same
        // one in solid mode and would have ended the test on failure.
        const auto pasted = EditorRedaction::apply(
            { *EditorRedaction::patch(wide, QRectF(2, 2, 10, 10), 1, EditorRedactionMode::solid) }, wide, 1);
        QCOMPARE(pasted->colorSpace(), QColorSpace(QColorSpace::DisplayP3));

        const QImage plain = gradient(30, 20);
        // The gradient carries no colour space, and a bitmap made for such an image is tagged
        // sRGB.
        QCOMPARE(EditorRedaction::bitmap(5, 5, plain)->colorSpace(), QColorSpace(QColorSpace::SRgb));
        // A width of zero gives no bitmap, not an empty one.
        QVERIFY(!EditorRedaction::bitmap(0, 5, plain));
    }
};

// Unlike a guiless main, this starts a GUI application when Qt Gui is linked in. The moc output
// has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(EditorRedactionTest)
#include "tst_editorredaction.moc"
