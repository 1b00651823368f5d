/*
 * Checks the picture tests, the encoder, the colour grid and the layout decision on images drawn
 * in memory, so that each expected value follows from known pixels. Generated pages combine black
 * bars for text with a block of noise for a photo, and the bars' boxes go to the layout reader
 * along with the image. Many rows sit on either side of a threshold, so a changed limit shows up
 * as a failing row. Boxes of text are normalised with the origin at the bottom left, while pixels
 * and grid rows count from the top.
 */
#include "FramewrightSearch/Layout/ColourGrid.h"
#include "FramewrightSearch/Layout/ScreenshotLayout.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

Q_DECLARE_METATYPE(ScreenshotLayout::Kind)

namespace {

// A page: black bars for text lines in two columns around an optional photo of random colours.
struct Page
{
    QImage image;
    QList<QRectF> lines; // normalised, as the text engine's adapter hands them over
};

// Draws up to two bars per row, the left one at x 40 to 359 and the right one at 920 to 1239. The
// usual photo at 400 to 879 fits between them, so no bar touches it.
Page makePage(int lineCount, const QRect &photo)
{
    const QSize size(1280, 800);
    Page page { QImage(size, QImage::Format_RGB32), {} };
    page.image.fill(Qt::white);
    QPainter painter(&page.image);
    // The fixed seed gives the same noise in every run, which keeps the layout decisions
    // repeatable.
    QRandomGenerator random(7);
    if (!photo.isEmpty()) {
        // QRect::bottom() and right() are the last pixels inside, hence <=: a top of 200 and a
        // height of 300 give the rows 200 to 499.
        for (int y = photo.top(); y <= photo.bottom(); ++y)
            for (int x = photo.left(); x <= photo.right(); ++x)
                page.image.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    for (int i = 0; i < lineCount; ++i) {
        const int column = i % 2;
        const QRect bar(column == 0 ? 40 : 920, 40 + (i / 2) * 50, 320, 10);
        painter.fillRect(bar, Qt::black);
        page.lines << ScreenshotText::normalised(bar, size);
    }
    return page;
}

QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class ScreenshotLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void flatTest_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("flat");
        QTest::newRow("plain colour") << filled(QSize(640, 480), QColor(30, 90, 200)) << true;
        QImage gradient5(32, 32, QImage::Format_RGB32);
        QImage gradient4(32, 32, QImage::Format_RGB32);
        for (int x = 0; x < 32; ++x) {
            for (int y = 0; y < 32; ++y) {
                // Integer division reaches the full step only at x = 31: x = 30 gives 104 and x =
                // 31 gives 105. The spread is thus exactly five levels, and four in the other
                // image.
                gradient5.setPixel(x, y, qRgb(100, 100, 100 + x * 5 / 31));
                gradient4.setPixel(x, y, qRgb(100 + x * 4 / 31, 100, 100));
            }
        }
        QTest::newRow("five levels in blue") << gradient5 << false;
        QTest::newRow("four levels in red") << gradient4 << true;
        // An image without pixels does not count as flat.
        QTest::newRow("empty image") << QImage() << false;
    }
    void flatTest()
    {
        QFETCH(QImage, image);
        QFETCH(bool, flat);
        QCOMPARE(ScreenshotPixels::isFlat(image), flat);
    }

    void emptyTest_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("empty");
        // A single pixel counts as empty whatever its colour.
        QTest::newRow("1 x 1") << filled(QSize(1, 1), Qt::red) << true;
        QTest::newRow("white") << filled(QSize(900, 600), Qt::white) << true;
        QImage line = filled(QSize(900, 600), Qt::white);
        // The temporary painter ends with this statement, so the line is finished before the image
        // is copied into a row.
        QPainter(&line).fillRect(QRect(0, 300, 900, 3), Qt::black);
        QTest::newRow("one black line") << line << false;
        // The greys run from 0 to 63 in all, yet neighbours differ by one level at most; such a
        // picture must still count as empty.
        QImage soft = filled(QSize(256, 10), Qt::white);
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 10; ++y)
                soft.setPixel(x, y, qRgb(x / 4, x / 4, x / 4)); // steps of one grey level
        QTest::newRow("soft gradient") << soft << true;
    }
    void emptyTest()
    {
        QFETCH(QImage, image);
        QFETCH(bool, empty);
        QCOMPARE(ScreenshotPixels::hasNothingInIt(image), empty);
    }

    void encodedSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("encoded");
        QTest::newRow("4000 x 2000") << QSize(4000, 2000) << QSize(1120, 560);
        // 1964 * 1120 / 3024 is 727.4, which becomes 727. The longer side is brought down to 1120
        // and the other follows in proportion.
        QTest::newRow("3024 x 1964") << QSize(3024, 1964) << QSize(1120, 727);
        // Already within 1120 on both sides, so it is not enlarged.
        QTest::newRow("800 x 600") << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("tall") << QSize(500, 5000) << QSize(112, 1120);
        // In proportion the height would be 0.11 pixels; it is kept at 1, as an image of height 0
        // could not be encoded.
        QTest::newRow("thin") << QSize(100000, 10) << QSize(1120, 1);
    }
    void encodedSize()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, encoded);
        QCOMPARE(ScreenshotPixels::encodedSize(size), encoded);
    }

    void encodeWritesPngOnWhite()
    {
        QImage transparent(40, 20, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        const QString path = QDir::temp().filePath(QStringLiteral("fw-encode-test.png"));
        QVERIFY(ScreenshotPixels::encode(transparent, path));
        const QImage written(path);
        // Removed before the comparisons, because a failing one leaves the function at once and
        // would leave the file behind.
        QFile::remove(path);
        QCOMPARE(written.size(), QSize(40, 20));
        QCOMPARE(written.pixel(10, 10), qRgb(255, 255, 255));
        // A folder that does not exist must be answered with false.
        QVERIFY(!ScreenshotPixels::encode(transparent, QStringLiteral("/nonexistent/folder/capture.png")));
    }

    void gridRows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rows");
        // In proportion to 128 columns this would be 230 rows; the grid stops at 128.
        QTest::newRow("higher than wide") << QSize(500, 900) << 128;
        // 128 * 100 / 1700 is 7.5, and the grid has 8 rows.
        QTest::newRow("17 times wider") << QSize(1700, 100) << 8;
        QTest::newRow("1600 x 1000") << QSize(1600, 1000) << 80;
    }
    void gridRows()
    {
        QFETCH(QSize, size);
        QFETCH(int, rows);
        const auto grid = ColourGrid::of(filled(size, Qt::gray));
        // The grid is optional, so it is checked before the lines below dereference it.
        QVERIFY(grid);
        QCOMPARE(grid->rows(), rows);
        QCOMPARE(grid->cells().size(), 128 * rows);
    }

    void largestAreaKeepsItsShape()
    {
        // Only whole-width runs are candidates: a strip more than 5 times longer than high is none,
        // while a block beside it is found.
        ColourGrid grid(20, QList<int>(128 * 20, 0));
        // One flag per cell, row by row: the cell in a given row and column has the index row *
        // 128 + column.
        QList<bool> mask(128 * 20, false);
        for (int column = 0; column < 128; ++column)
            mask[column] = true; // the top row
        QVERIFY(!grid.largestArea(mask));
        for (int row = 5; row < 15; ++row)
            for (int column = 30; column < 42; ++column)
                mask[row * 128 + column] = true;
        const auto area = grid.largestArea(mask);
        QVERIFY(area);
        // Column, row, width and height in cells: columns 30 to 41 and rows 5 to 14. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(*area, (ColourGrid::Area { 30, 5, 12, 10 }));
        QVERIFY(!grid.largestArea(QList<bool>(128 * 20, false)));
    }

    void coveredCells()
    {
        ColourGrid grid(10, QList<int>(128 * 10, 0));
        // A box in the top row's first two columns (normalised, origin bottom left).
        const QList<QRectF> box { QRectF(0.0, 0.95, 1.5 / 128, 0.04) };
        // The box spans 1.5 columns and lies between 1 and 5 percent below the top edge, thus
        // inside the first of ten rows.
        QCOMPARE(grid.covered(box, 0), QList<int>({ 0, 1 }));
        // A margin of one cell adds column 2 and row 1; to the left and above the grid has ended,
        // which leaves 3 columns by 2 rows.
        QCOMPARE(grid.covered(box, 1).size(), 3 * 2);
    }

    void layouts_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<ScreenshotLayout::Kind>("kind");
        const QRect photo(400, 200, 480, 300);
        QTest::newRow("text page") << makePage(24, {}) << ScreenshotLayout::Kind::text;
        QTest::newRow("photo in a page") << makePage(24, photo) << ScreenshotLayout::Kind::pictureInPage;
        // Too few lines around it: decided by the busy share, which the noisy photo raises.
        QTest::newRow("photo with 19 lines") << makePage(19, photo) << ScreenshotLayout::Kind::picture;
        QTest::newRow("photo alone") << makePage(0, photo) << ScreenshotLayout::Kind::picture;
        // The noise covers 95 percent of the page, so it is a picture in spite of its 24 lines.
        QTest::newRow("photo covering most") << makePage(24, QRect(0, 0, 1280, 760)) << ScreenshotLayout::Kind::picture;
        // Two lines and no photo are still not enough for a text page.
        QTest::newRow("two lines") << makePage(2, {}) << ScreenshotLayout::Kind::picture;
    }
    void layouts()
    {
        QFETCH(Page, page);
        QFETCH(ScreenshotLayout::Kind, kind);
        const ScreenshotLayout layout = ScreenshotLayout::read(page.image, page.lines);
        QCOMPARE(layout.kind, kind);
        // The rectangle is in pixels from the top left, unlike the normalised lines. A cell of a
        // 128-column grid is 10 pixels wide here and the photo's edges are multiples of 10, so an
        // exact match can be asked for.
        if (kind == ScreenshotLayout::Kind::pictureInPage)
            QCOMPARE(layout, ScreenshotLayout::pictureInPage(QRectF(400, 200, 480, 300)));
    }

    void tooSmallIsAPicture()
    {
        QCOMPARE(ScreenshotLayout::read(QImage(), QList<QRectF>()).kind, ScreenshotLayout::Kind::picture);
    }

    void headline_data()
    {
        QTest::addColumn<QList<ScreenshotText::Line>>("lines");
        QTest::addColumn<QString>("headline"); // null: none
        const QRectF picture(0.25, 0.25, 0.5, 0.5);
        const QRectF small(0.1, 0.9, 0.3, 0.02);
        const QRectF tall(0.1, 0.85, 0.3, 0.05);
        const QRectF inside(0.4, 0.4, 0.2, 0.1);
        // The line inside the picture is the tallest at 0.2 but does not count, so the one of
        // height 0.05 wins, without its quotation marks.
        QTest::newRow("tallest outside") << QList<ScreenshotText::Line> { { QStringLiteral("small print here"), small },
            { QStringLiteral("Big \"Headline\" Here"), tall },
            { QStringLiteral("inside the picture words"), QRectF(0.3, 0.3, 0.4, 0.2) } }
                                         << QStringLiteral("Big Headline Here");
        // A single word is no headline and the other line lies in the picture, so nothing remains.
        QTest::newRow("one word and inside only") << QList<ScreenshotText::Line> { { QStringLiteral("Headline"), tall },
            { QStringLiteral("two words"), inside } }
                                                  << QString();
        QTest::newRow("equal heights: first wins") << QList<ScreenshotText::Line> {
            { QStringLiteral("first line"), tall }, { QStringLiteral("second line"), tall.translated(0, -0.1) }
        } << QStringLiteral("first line");
        // 150 characters; the expected cut ends in a space, which is kept.
        const QString longText = QStringLiteral("word ").repeated(30);
        QTest::newRow("cut to 100") << QList<ScreenshotText::Line> { { longText, tall } } << longText.left(100);
        // An emoji is two UTF-16 units; the cut keeps it whole or leaves it out, never half of it.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\xB2");
        const QString withEmoji
            = QStringLiteral("a ").repeated(49) + QStringLiteral("x") + emoji + QStringLiteral(" tail");
        // 99 units precede the emoji, so it is the 100th character and stays whole; the result has
        // 101 UTF-16 units.
        QTest::newRow("emoji at the cut") << QList<ScreenshotText::Line> { { withEmoji, tall } }
                                          << QStringLiteral("a ").repeated(49) + QStringLiteral("x") + emoji;
        QTest::newRow("emoji inside") << QList<ScreenshotText::Line> { { withEmoji.mid(2), tall } }
                                      << withEmoji.mid(2, 97) + emoji + QStringLiteral(" t");
    }
    void headline()
    {
        QFETCH(QList<ScreenshotText::Line>, lines);
        QFETCH(QString, headline);
        const auto found = ScreenshotLayout::headline(lines, QRectF(0.25, 0.25, 0.5, 0.5));
        // Null and not merely empty stands for no headline, as the rows use QString() for it.
        QCOMPARE(found.has_value(), !headline.isNull());
        if (found)
            QCOMPARE(*found, headline);
        // Half an emoji would not survive the way through UTF-8 and back, so this catches a cut
        // inside a surrogate pair.
        if (found)
            QVERIFY(!found->toUtf8().isEmpty() && QString::fromUtf8(found->toUtf8()) == *found);
    }

    void normalisedBoxes()
    {
        // The vertical position is measured from the bottom: 1 - (50 + 25) / 500 = 0.85.
        const QRectF box = ScreenshotText::normalised(QRectF(100, 50, 200, 25), QSize(1000, 500));
        QCOMPARE(box, QRectF(0.1, 0.85, 0.2, 0.05));
    }
};

// No GUI application is needed, since the tests only set pixels and fill rectangles in images,
// without text or windows.
QTEST_GUILESS_MAIN(ScreenshotLayoutTest)
#include "tst_screenshotlayout.moc"
