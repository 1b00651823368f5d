/*
 * Checks the blur at two levels: CardCurtain, which also shrinks wide pictures, and GaussianBlur
 * called directly. The expected values come from properties a blur has to keep and not from stored
 * pictures: flat colour stays flat up to the border, an edge becomes a ramp that never falls, and
 * null or single-pixel pictures come through.
 */
#include "FramewrightPixels/Blur/GaussianBlur.h"

#include <QPainter>
#include <QTest>

class GaussianBlurTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void curtainSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<double>("sigma");
        // Sigma is 3 % of the scaled width: 300 gives 9.0 and 420 gives 12.6.
        QTest::newRow("narrow stays") << QSize(300, 200) << QSize(300, 200) << 9.0;
        QTest::newRow("exactly the limit") << QSize(420, 100) << QSize(420, 100) << 12.6;
        // The width is cut to 420 and the height follows in proportion: 3000 × 420 / 4000 = 315.
        QTest::newRow("wide") << QSize(4000, 3000) << QSize(420, 315) << 12.6;
    }
    void curtainSize()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, scaled);
        QFETCH(double, sigma);
        QCOMPARE(CardCurtain::scaledSize(size), scaled);
        QVERIFY(qFuzzyCompare(CardCurtain::sigma(scaled), sigma));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QCOMPARE(CardCurtain::blurred(image).size(), scaled);
    }

    // Clamped edges: a flat picture stays flat to its very border instead of fading.
    void edgesKeepTheirColour()
    {
        QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 40, 90));
        const QImage blurred = GaussianBlur::blurred(image, 6);
        for (const QPoint p : { QPoint(0, 0), QPoint(119, 79), QPoint(60, 0), QPoint(0, 40) })
            QCOMPARE(blurred.pixelColor(p), QColor(200, 40, 90));
    }

    // A black and white edge turns into a gradient, symmetric about the edge, darker on the dark side.
    void stepBecomesRamp()
    {
        QImage image(100, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        // The temporary painter is destroyed at the end of this statement, so painting has ended
        // before the image is read.
        QPainter(&image).fillRect(50, 0, 50, 10, Qt::white);
        const QImage blurred = GaussianBlur::blurred(image, 4);
        const auto grey = [&](int x) { return qGray(blurred.pixel(x, 5)); };
        QCOMPARE(grey(0), 0);
        QCOMPARE(grey(99), 255);
        QVERIFY(grey(48) > 0 && grey(48) < 128);
        QVERIFY(grey(51) > 128 && grey(51) < 255);
        // Columns 49 and 50 mirror each other across the edge, so their greys add up to 255, give
        // or take 2 for rounding.
        QVERIFY(qAbs(grey(49) + grey(50) - 255) <= 2);
        for (int x = 1; x < 100; ++x)
            QVERIFY(grey(x) >= grey(x - 1));
    }

    void nothingToBlur()
    {
        QVERIFY(CardCurtain::blurred(QImage()).isNull());
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::red);
        QCOMPARE(CardCurtain::blurred(one).pixelColor(0, 0), QColor(Qt::red));
    }
};

QTEST_GUILESS_MAIN(GaussianBlurTest)
#include "tst_gaussianblur.moc"
