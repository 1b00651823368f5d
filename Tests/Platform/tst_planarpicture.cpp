/*
 * Fills the three planes of a small yuv420p picture with one value each, converts it and compares
 * a pixel with the expected colour. PlanarPicture::Planes carries the size, layout, pointers and
 * strides that toImage() reads; an empty one has to give a null image.
 */
#include "Platform/Media/PlanarPicture.h"

#include <QTest>

#include <vector>

// Decoded video pictures become the colours a player shows.
class PlanarPictureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void limitedRangeYuvBecomesRgb_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<QColor>("expected");
        // In limited range, luma runs from 16 for black to 235 for white, and 128 in both chroma
        // planes means no colour.
        QTest::newRow("black") << 16 << 128 << 128 << QColor(0, 0, 0);
        QTest::newRow("white") << 235 << 128 << 128 << QColor(255, 255, 255);
        QTest::newRow("red") << 81 << 90 << 240 << QColor(255, 0, 0);
    }
    void limitedRangeYuvBecomesRgb()
    {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(QColor, expected);
        const QSize size(16, 8);
        std::vector<uchar> luma(size_t(size.width() * size.height()), uchar(y));
        // Chroma has half the width and half the height: 16 x 8 gives 128 luma bytes and 32 in
        // each chroma plane.
        std::vector<uchar> blue(size_t(size.width() * size.height() / 4), uchar(u));
        std::vector<uchar> red(size_t(size.width() * size.height() / 4), uchar(v));
        PlanarPicture::Planes planes;
        planes.size = size;
        planes.layout = PlanarPicture::Layout::yuv420p;
        // Planes holds bare pointers into the vectors, so these have to outlive the conversion.
        planes.data = { luma.data(), blue.data(), red.data(), nullptr };
        planes.strides = { size.width(), size.width() / 2, size.width() / 2, 0 };
        PlanarPicture converter;
        const QImage image = converter.toImage(planes);
        QCOMPARE(image.size(), size);
        const QColor got = image.pixelColor(5, 5);
        // Up to 3 steps per channel are allowed, as 8-bit YUV values hit the pure colours only
        // roughly.
        QVERIFY2(std::abs(got.red() - expected.red()) <= 3 && std::abs(got.green() - expected.green()) <= 3
                && std::abs(got.blue() - expected.blue()) <= 3,
            qPrintable(got.name()));
    }

    void nothingToConvertGivesNoImage()
    {
        PlanarPicture converter;
        QVERIFY(converter.toImage({}).isNull());
    }
};

QTEST_MAIN(PlanarPictureTest)
#include "tst_planarpicture.moc"
