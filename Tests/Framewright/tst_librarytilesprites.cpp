/*
 * Checks a cache that paints a tile piece once into an image and copies that image wherever the
 * same look is drawn again. One part feeds transforms and rectangles to the placement arithmetic,
 * which yields a device rectangle, a subpixel phase and a scale, or nothing when a plain copy
 * cannot serve. Another paints pieces both directly and through the cache and compares the pixels.
 * The rest count how often a piece's paint callback runs, which tells a copy from a repaint, and
 * watch what is kept under a byte limit.
 */
#include "Framewright/Library/Window/LibraryTileSprites.h"

#include <QPainterPath>
#include <QTest>

#include <optional>

// Lets Qt Test carry an optional placement as a data column, so a row can also say that no
// placement is expected.
Q_DECLARE_METATYPE(std::optional<LibraryTileSprites::Placement>)

namespace {

using Piece = void (*)(QPainter &, const QRectF &);

// The pieces a tile is made of: a filled rounded well, a picture scaled into a rounded clip with a
// hairline, a selection ring.
void well(QPainter &painter, const QRectF &bounds)
{
    // The inset leaves a transparent margin inside the bounds, and the translucent fill makes the
    // result depend on how the kept image is blended onto the background.
    QPainterPath shape;
    shape.addRoundedRect(bounds.adjusted(2, 2, -2, -2), 10, 10);
    painter.fillPath(shape, QColor(120, 130, 140, 200));
}

void picture(QPainter &painter, const QRectF &bounds)
{
    QImage source(24, 15, QImage::Format_RGB32);
    // Every pixel differs from its neighbours, so a shifted or differently scaled copy shows up.
    // The brightness stays in range: the last row, y = 14, gives 120 + 8 * 14 = 232.
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor::fromHsv((x * 15 + y * 7) % 360, 200, 120 + 8 * y));
    }
    const QRectF target = bounds.adjusted(2, 2, -2, -2);
    QPainterPath shape;
    shape.addRoundedRect(target, 7, 7);
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(target, source);
    // Drops the clip before the hairline is stroked; under it, the outer half of the line would be
    // cut away.
    painter.restore();
    painter.setPen(QPen(QColor(0, 0, 0, 46), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void ring(QPainter &painter, const QRectF &bounds)
{
    painter.setPen(QPen(QColor(10, 100, 230), 2.5));
    painter.setBrush(Qt::NoBrush);
    // The pen reaches 1.25 to either side of its path, so an inset of 2.25 keeps the stroke 1 unit
    // inside the bounds.
    painter.drawRoundedRect(bounds.adjusted(2.25, 2.25, -2.25, -2.25), 14, 14);
}

QImage canvas(qreal scale)
{
    // The size is in device pixels, 240 by 180 at a scale of 1.5, while the pixel ratio set next
    // lets painters go on using 160 by 120 coordinates.
    QImage image(QSize(160, 120) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(245, 244, 240));
    return image;
}

// Takes the worst channel of any pixel instead of an average, so a single wrong edge pixel is
// enough to be noticed. Both images must have the same size, since only the bounds of the first
// are walked.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return largest;
}

// A small square piece that counts how often it is painted.
struct CountingPiece
{
    // Points at the test's own counter, so the const call operator can raise it and copies of the
    // piece share one count.
    int *paints;
    void operator()(QPainter &painter) const
    {
        ++*paints;
        painter.fillRect(QRectF(0, 0, 10, 10), Qt::red);
    }
};

} // namespace

class LibraryTileSpritesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each slot ending in _data with the test of the same name and runs that test
    // once for every row.
    void place_data();
    void place();
    void drawsWhatPaintingWouldDraw_data();
    void drawsWhatPaintingWouldDraw();
    void keepsOnePieceForEachLook();
    void staysWithinItsBytes();
};

void LibraryTileSpritesTest::place_data()
{
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<std::optional<LibraryTileSprites::Placement>>("expected");

    QTest::newRow("whole pixels") << QTransform() << QRectF(10, 20, 30, 40)
                                  << std::optional(LibraryTileSprites::Placement { QRect(10, 20, 30, 40), {}, 1 });
    // The left edge lands at 10.5 + 5 = 15.5 and the right at 45.5; rounding outwards gives 15 to
    // 46, 31 pixels. Vertically, 17 to 57.25 becomes 17 to 58, 41 pixels. The phase is what the
    // left and top edges lost in rounding.
    QTest::newRow("half pixels widen the piece by one")
        << QTransform::fromTranslate(5, -3) << QRectF(10.5, 20, 30, 40.25)
        << std::optional(LibraryTileSprites::Placement { QRect(15, 17, 31, 41), QPointF(0.5, 0), 1 });
    // The phase counts device pixels: 10.25 doubled is 20.5, hence 0.5 and not 0.25.
    QTest::newRow("twice the density") << QTransform::fromScale(2, 2) << QRectF(10.25, 20, 30, 40)
                                       << std::optional(LibraryTileSprites::Placement {
                                              QRect(20, 40, 61, 80), QPointF(0.5, 0), 2 });
    QTest::newRow("rotated") << QTransform().rotate(10) << QRectF(10, 20, 30, 40)
                             << std::optional<LibraryTileSprites::Placement>();
    QTest::newRow("mirrored") << QTransform::fromScale(-1, 1) << QRectF(10, 20, 30, 40)
                              << std::optional<LibraryTileSprites::Placement>();
    QTest::newRow("stretched") << QTransform::fromScale(1, 2) << QRectF(10, 20, 30, 40)
                               << std::optional<LibraryTileSprites::Placement>();
    QTest::newRow("empty") << QTransform() << QRectF(10, 20, 0, 40) << std::optional<LibraryTileSprites::Placement>();
    QTest::newRow("not a number") << QTransform() << QRectF(qQNaN(), 20, 30, 40)
                                  << std::optional<LibraryTileSprites::Placement>();
    // A device rectangle holds int coordinates, which 1e12 would overflow.
    QTest::newRow("beyond int") << QTransform() << QRectF(1e12, 20, 30, 40)
                                << std::optional<LibraryTileSprites::Placement>();
}

void LibraryTileSpritesTest::place()
{
    QFETCH(QTransform, transform);
    QFETCH(QRectF, bounds);
    QFETCH(std::optional<LibraryTileSprites::Placement>, expected);

    const std::optional<LibraryTileSprites::Placement> placement = LibraryTileSprites::place(transform, bounds);
    QCOMPARE(placement.has_value(), expected.has_value());
    // The comparison above leaves the function on a mismatch, so from here both optionals are
    // empty or both hold a value that can be dereferenced.
    if (!expected)
        return;
    QCOMPARE(placement->device, expected->device);
    QCOMPARE(placement->phase, expected->phase);
    QCOMPARE(placement->scale, expected->scale);
}

void LibraryTileSpritesTest::drawsWhatPaintingWouldDraw_data()
{
    QTest::addColumn<Piece>("piece");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QRectF>("first");
    QTest::addColumn<QRectF>("second");

    // The second place has the first's phase, so it is drawn from the kept image.
    QTest::newRow("well") << Piece(well) << 1.0 << QRectF(4, 6, 60, 45) << QRectF(80, 60, 60, 45);
    QTest::newRow("picture between pixels")
        << Piece(picture) << 1.0 << QRectF(4.5, 6.25, 61, 38.5) << QRectF(80.5, 70.25, 61, 38.5);
    QTest::newRow("ring") << Piece(ring) << 1.0 << QRectF(3, 3, 70, 55) << QRectF(83, 60, 70, 55);
    // The left edges have different fractions, .25 and .75, yet the same phase on the device: 8.5
    // and 161.5.
    QTest::newRow("picture at twice the density")
        << Piece(picture) << 2.0 << QRectF(4.25, 6.5, 61, 38.5) << QRectF(80.75, 60.5, 61, 38.5);
    QTest::newRow("well at one and a half") << Piece(well) << 1.5 << QRectF(4, 6, 60, 45) << QRectF(84, 64, 60, 45);
}

void LibraryTileSpritesTest::drawsWhatPaintingWouldDraw()
{
    QFETCH(Piece, piece);
    QFETCH(qreal, scale);
    QFETCH(QRectF, first);
    QFETCH(QRectF, second);

    QImage painted = canvas(scale);
    {
        // The scope ends the painter before the image's pixels are read.
        QPainter painter(&painted);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        piece(painter, first);
        piece(painter, second);
    }
    LibraryTileSprites sprites(8 * 1024 * 1024);
    QImage copied = canvas(scale);
    int paints = 0;
    {
        QPainter painter(&copied);
        // The same hints as for direct painting, so that a difference can only come from going
        // through the cache.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (const QRectF &bounds : { first, second }) {
            sprites.draw(painter, QStringLiteral("piece"), bounds, [&](QPainter &into) {
                ++paints;
                // The piece paints at its real bounds, so the painter handed in has to map those
                // coordinates onto the kept image.
                piece(into, bounds);
            });
        }
    }
    // Without this check the pixel comparison would also pass if the cache simply painted both
    // places.
    QCOMPARE(paints, 1);
    // Blending the piece onto transparency first may round a channel differently by a step or two.
    QCOMPARE_LE(largestDifference(painted, copied), 2);
}

void LibraryTileSpritesTest::keepsOnePieceForEachLook()
{
    LibraryTileSprites sprites(8 * 1024 * 1024);
    QImage image = canvas(1);
    QPainter painter(&image);
    int paints = 0;
    const CountingPiece count { &paints };

    sprites.draw(painter, QStringLiteral("a"), QRectF(0, 0, 10, 10), count);
    // A move by whole pixels keeps the phase, so this is a copy.
    sprites.draw(painter, QStringLiteral("a"), QRectF(40, 30, 10, 10), count);
    QCOMPARE(paints, 1);
    // Half a pixel to the right changes how edges fall on the pixel grid, so a second image is
    // needed under the same name.
    sprites.draw(painter, QStringLiteral("a"), QRectF(40.5, 30, 10, 10), count);
    QCOMPARE(paints, 2);
    sprites.draw(painter, QStringLiteral("b"), QRectF(0, 0, 10, 10), count);
    QCOMPARE(paints, 3);
    sprites.draw(painter, QStringLiteral("a"), QRectF(0, 0, 12, 10), count);
    QCOMPARE(paints, 4);
    // Name and logical size stay as in the first draw; only the density differs, and that alone
    // calls for another image.
    painter.scale(2, 2);
    sprites.draw(painter, QStringLiteral("a"), QRectF(0, 0, 10, 10), count);
    QCOMPARE(paints, 5);
    QCOMPARE(sprites.count(), 5);

    // Under a transform a copy cannot follow, the piece is painted every time and nothing is kept.
    painter.rotate(30);
    sprites.draw(painter, QStringLiteral("a"), QRectF(0, 0, 10, 10), count);
    sprites.draw(painter, QStringLiteral("a"), QRectF(0, 0, 10, 10), count);
    QCOMPARE(paints, 7);
    QCOMPARE(sprites.count(), 5);
}

void LibraryTileSpritesTest::staysWithinItsBytes()
{
    // Ten by ten pixels at four bytes each, 400 bytes, so the limit of 800 holds exactly two
    // pieces.
    constexpr qsizetype pieceBytes = 10 * 10 * 4;
    LibraryTileSprites sprites(2 * pieceBytes);
    QImage image = canvas(1);
    QPainter painter(&image);
    int paints = 0;
    const CountingPiece count { &paints };

    for (const QString &name : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") })
        sprites.draw(painter, name, QRectF(0, 0, 10, 10), count);
    QCOMPARE(sprites.count(), 2);
    QCOMPARE_LE(sprites.bytesInUse(), sprites.byteLimit());
    // The oldest piece made room and is painted again.
    sprites.draw(painter, QStringLiteral("a"), QRectF(0, 0, 10, 10), count);
    QCOMPARE(paints, 4);
    // Painting "a" again pushed out "b", the oldest by then, so "c" is still a copy and the count
    // stays at 4.
    sprites.draw(painter, QStringLiteral("c"), QRectF(0, 0, 10, 10), count);
    QCOMPARE(paints, 4);

    // A piece larger than the whole cache is still drawn.
    image.fill(Qt::white);
    // At 40 * 40 * 4 = 6400 bytes this is far over the limit of 800. The pixel checked next lies
    // outside the 10 by 10 corner the other pieces cover, so only this draw can turn it red.
    sprites.draw(painter, QStringLiteral("large"), QRectF(0, 0, 40, 40),
        [](QPainter &into) { into.fillRect(QRectF(0, 0, 40, 40), Qt::red); });
    QCOMPARE(image.pixelColor(30, 30), QColor(Qt::red));
    QCOMPARE_LE(sprites.bytesInUse(), sprites.byteLimit());

    // A smaller limit gives up pieces at once.
    sprites.setByteLimit(pieceBytes);
    // Exactly one piece left also shows that the oversized draw did not empty the cache.
    QCOMPARE(sprites.count(), 1);
}

QTEST_MAIN(LibraryTileSpritesTest)
#include "tst_librarytilesprites.moc"
