/*
 * Feeds small hand-made pixel buffers to the conversion code and compares the resulting colours,
 * then blends a cursor into a plain picture and looks at every pixel. A PixelLayout says how to
 * read the raw bytes (depth, bits per pixel, byte order, colour masks), and convert() turns them
 * into a QImage, or into a null image when it cannot. Expected colours are written as 0xAARRGGBB.
 */
#include "Platform/Capture/CursorOverlay.h"
#include "Platform/Capture/PixelLayout.h"

#include <QTest>

class PixelConversionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opaque()
    {
        // Rows padded beyond the pixels keep their padding untouched.
        QByteArray data(2 * 12, '\0');
        // Each of the two rows is 12 bytes: two 4-byte pixels and 4 bytes of padding, which makes
        // row0[2] padding and not a third pixel.
        auto *row0 = reinterpret_cast<quint32 *>(data.data());
        row0[0] = 0x00123456;
        row0[1] = 0x7f000000;
        row0[2] = 0x00abcdef; // padding
        PixelConversion::makeOpaque(reinterpret_cast<uchar *>(data.data()), 2, 2, 12);
        QCOMPARE(row0[0], 0xff123456u);
        // The old alpha of 0x7f is replaced, and the colour is not scaled by it.
        QCOMPARE(row0[1], 0xff000000u);
        QCOMPARE(row0[2], 0x00abcdefu);
        // The second row starts at byte 12. Stepping by the width alone would reach byte 8 and
        // miss its last pixel.
        QCOMPARE(reinterpret_cast<quint32 *>(data.data() + 12)[1], 0xff000000u);
    }

    void layouts_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bpp");
        QTest::addColumn<bool>("lsb");
        QTest::addColumn<uint>("red");
        QTest::addColumn<uint>("green");
        QTest::addColumn<uint>("blue");
        QTest::addColumn<QByteArray>("pixel");
        QTest::addColumn<uint>("argb");
        // Low byte first, 1f f8 reads as 0xf81f: red 31, green 0, blue 31. The full 5-bit value 31
        // has to widen to 255, not to 248.
        QTest::newRow("565 lsb") << 16 << 16 << true << 0xf800u << 0x07e0u << 0x001fu << QByteArray("\x1f\xf8", 2)
                                 << 0xffff00ffu;
        QTest::newRow("565 msb") << 16 << 16 << false << 0xf800u << 0x07e0u << 0x001fu << QByteArray("\x07\xe0", 2)
                                 << 0xff00ff00u;
        QTest::newRow("888 msb in 32") << 24 << 32 << false << 0xff0000u << 0xff00u << 0xffu
                                       << QByteArray("\x00\x11\x22\x33", 4) << 0xff112233u;
        // Low byte first, the value is 0x00332211. The red mask 0xff picks 0x11 from it and the
        // blue mask 0xff0000 picks 0x33, so red and blue trade places.
        QTest::newRow("bgr in 32 lsb") << 24 << 32 << true << 0xffu << 0xff00u << 0xff0000u
                                       << QByteArray("\x11\x22\x33\x00", 4) << 0xff112233u;
        QTest::newRow("packed 24") << 24 << 24 << true << 0xff0000u << 0xff00u << 0xffu << QByteArray("\x33\x22\x11", 3)
                                   << 0xff112233u;
        // At depth 32 the byte outside the colour masks is alpha and is kept as 0x80; at depth 24
        // the spare byte is ignored and the result is opaque.
        QTest::newRow("argb 32") << 32 << 32 << false << 0xff0000u << 0xff00u << 0xffu
                                 << QByteArray("\x80\x40\x20\x10", 4) << 0x80402010u;
    }
    void layouts()
    {
        QFETCH(int, depth);
        QFETCH(int, bpp);
        QFETCH(bool, lsb);
        QFETCH(uint, red);
        QFETCH(uint, green);
        QFETCH(uint, blue);
        QFETCH(QByteArray, pixel);
        QFETCH(uint, argb);
        const PixelLayout layout { depth, bpp, lsb, red, green, blue };
        // None of these rows may match QImage's own layout, so each one needs a real conversion.
        QVERIFY(!layout.matchesQImage());
        QByteArray data = pixel + pixel;
        data.append(QByteArray(layout.bytesPerLine(2) - data.size(), '\0'));
        const QImage image = PixelConversion::convert(
            reinterpret_cast<const uchar *>(data.constData()), 2, 1, layout.bytesPerLine(2), layout);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(2, 1));
        // The second pixel is the one compared, so a wrong step between pixels shows: it starts at
        // byte 2 for 16 bits, 3 for packed 24 and 4 for 32.
        QCOMPARE(reinterpret_cast<const QRgb *>(image.constScanLine(0))[1], QRgb(argb));
    }

    void unsupported()
    {
        const uchar bytes[8] = {};
        QVERIFY(PixelConversion::convert(bytes, 1, 1, 4, PixelLayout { 1, 1, true, 1, 1, 1 }).isNull());
        // Without colour masks there is no telling where the channels lie, so the result is null
        // and not a black picture.
        QVERIFY(PixelConversion::convert(bytes, 1, 1, 4, PixelLayout { 24, 32, true, 0, 0, 0 }).isNull());
        QVERIFY(PixelConversion::convert(bytes, 2, 1, 4, PixelLayout {}).isNull()); // rows too short
        QVERIFY(PixelLayout {}.matchesQImage());
    }

    void cursor_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QPoint>("blended"); // where the cursor's centre lands in the target
        QTest::newRow("inside") << QPoint(105, 105) << QPoint(100, 100) << QPoint(5, 5);
        // The hotspot (1, 1) puts the image's corner at (-1, -1) in the target. Its first row and
        // column are clipped, and the centre lands on (0, 0).
        QTest::newRow("top-left corner, partly outside") << QPoint(100, 100) << QPoint(100, 100) << QPoint(0, 0);
        // (-1, -1) equals no pixel of the loop below, so the whole target has to stay blue.
        QTest::newRow("outside") << QPoint(50, 50) << QPoint(100, 100) << QPoint(-1, -1);
    }
    void cursor()
    {
        QFETCH(QPoint, position);
        QFETCH(QPoint, origin);
        QFETCH(QPoint, blended);
        QImage target(20, 20, QImage::Format_RGB32);
        target.fill(qRgb(0, 0, 200));
        CursorImage c;
        c.image = QImage(3, 3, QImage::Format_ARGB32_Premultiplied);
        c.image.fill(Qt::transparent);
        c.image.setPixel(1, 1, qRgba(128, 0, 0, 128)); // half-covering red, premultiplied
        c.hotspot = QPoint(1, 1);
        c.position = position;
        drawCursor(target, origin, c);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const QRgb p = target.pixel(x, y);
                if (QPoint(x, y) == blended) {
                    // Red is 128 + 0, and blue is 200 * (255 - 128) / 255, about 99.6. One step
                    // either way allows for rounding.
                    QVERIFY(qAbs(qRed(p) - 128) <= 1);
                    QVERIFY(qAbs(qBlue(p) - 100) <= 1);
                } else {
                    QCOMPARE(p, qRgb(0, 0, 200));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(PixelConversionTest)
#include "tst_pixelconversion.moc"
