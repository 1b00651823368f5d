/*
 * Checks the zoom arithmetic of the editor: the fixed steps, the limits, moving one step in or
 * out, the percentage text, and when single image pixels are shown. Zoom is a factor, with 1 for
 * 100%. Apart from the steps, each function is driven by a table whose rows sit on, just beside
 * and far beyond a limit. The fit factor can lower the floor below the usual minimum but doesn't
 * raise it.
 */
#include "FramewrightCore/Layout/EditorZoom.h"

#include <QTest>

#include <limits>

class EditorZoomTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsAndPresets()
    {
        const QList<double> &steps = EditorZoom::steps();
        QCOMPARE(steps.size(), 17);
        QCOMPARE(steps.first(), EditorZoom::minimum);
        QCOMPARE(steps.last(), EditorZoom::maximum);
        QVERIFY(std::is_sorted(steps.begin(), steps.end()));
        QCOMPARE(EditorZoom::presets(), (QList<double> { 0.25, 0.5, 1, 2, 4, 8 }));
        // Every preset must also be a step, or zooming in and out could never land on it again.
        for (const double preset : EditorZoom::presets())
            QVERIFY(steps.contains(preset));
    }

    void clamped_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("fit");
        QTest::addColumn<double>("result");
        // The floor is the smaller of the fit and the minimum 0.1. Here the fit of 0.05 is
        // smaller, so 0.01 rises only to 0.05; in the next row a fit of 2.0 leaves the floor at
        // 0.1.
        QTest::newRow("below the fit of a huge picture") << 0.01 << 0.05 << 0.05;
        QTest::newRow("below the minimum") << 0.01 << 2.0 << 0.1;
        QTest::newRow("above the maximum") << 50.0 << 1.0 << 32.0;
        QTest::newRow("inside") << 3.0 << 1.0 << 3.0;
        QTest::newRow("between fit and minimum") << 0.07 << 0.05 << 0.07;
    }

    void clamped()
    {
        QFETCH(double, zoom);
        QFETCH(double, fit);
        QFETCH(double, result);
        QCOMPARE(EditorZoom::clamped(zoom, fit), result);
    }

    void zoomedIn_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("result");
        QTest::newRow("on a step") << 1.0 << 1.5;
        // A zoom a hair off a step counts as being on it: 0.9995 goes on to 1.5, while 0.998 is
        // too far away and goes to 1.0 first. Without this, a rounding error would make one press
        // seem to do nothing.
        QTest::newRow("just below a step") << 0.9995 << 1.5;
        QTest::newRow("0.2 % below a step") << 0.998 << 1.0;
        QTest::newRow("between steps") << 1.2 << 1.5;
        QTest::newRow("below every step") << 0.05 << 0.1;
        QTest::newRow("at the maximum") << 32.0 << 32.0;
        // Zooming in from beyond the top comes back to 32, so the result here is smaller than the
        // start.
        QTest::newRow("above the maximum") << 40.0 << 32.0;
    }

    void zoomedIn()
    {
        QFETCH(double, from);
        QFETCH(double, result);
        QCOMPARE(EditorZoom::zoomedIn(from), result);
    }

    void zoomedOut_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("fit");
        QTest::addColumn<double>("result");
        QTest::newRow("one step down") << 1.0 << 0.4 << 0.67;
        // The same tolerance downwards: 0.6703 counts as the step 0.67 and so goes to 0.5.
        QTest::newRow("just above a step") << 0.6703 << 0.4 << 0.5;
        // No step lies below 0.1, so the fit itself serves as one last step when it is smaller.
        QTest::newRow("from the minimum to a smaller fit") << 0.1 << 0.05 << 0.05;
        QTest::newRow("at the fit floor: unchanged") << 0.05 << 0.05 << 0.05;
        QTest::newRow("at the minimum: unchanged") << 0.1 << 0.4 << 0.1;
        QTest::newRow("from the maximum") << 32.0 << 1.0 << 24.0;
        QTest::newRow("far above the maximum") << 100.0 << 1.0 << 32.0;
    }

    void zoomedOut()
    {
        QFETCH(double, from);
        QFETCH(double, fit);
        QFETCH(double, result);
        QCOMPARE(EditorZoom::zoomedOut(from, fit), result);
    }

    void percent_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("text");
        QTest::newRow("one and a half") << 1.5 << QStringLiteral("150%");
        QTest::newRow("two thirds step") << 0.67 << QStringLiteral("67%");
        QTest::newRow("a third") << 0.333 << QStringLiteral("33%");
        // 12.5 becomes 13; rounding halves to even would give 12.
        QTest::newRow("half away from zero") << 0.125 << QStringLiteral("13%");
        QTest::newRow("maximum") << 32.0 << QStringLiteral("3200%");
        // Infinity has no integer value, so it must be turned into text without a conversion to
        // int.
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << QStringLiteral("inf%");
    }

    void percent()
    {
        QFETCH(double, zoom);
        QFETCH(QString, text);
        QCOMPARE(EditorZoom::percent(zoom), text);
    }

    void showsPixels_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("imagePixelsPerPoint");
        QTest::addColumn<double>("screenScale");
        QTest::addColumn<bool>("shows");
        // The measure is zoom / imagePixelsPerPoint * screenScale, the screen pixels for each
        // image pixel, and it must reach about 2. Here 1 / 1 * 2 = 2 passes; in the next row 1 / 2
        // * 2 = 1 doesn't.
        QTest::newRow("1x image on a 2x screen") << 1.0 << 1.0 << 2.0 << true;
        QTest::newRow("2x image on a 2x screen") << 1.0 << 2.0 << 2.0 << false;
        QTest::newRow("2x image zoomed to 2") << 2.0 << 2.0 << 2.0 << true;
        QTest::newRow("just under two screen pixels") << 1.998 << 1.0 << 1.0 << false;
        QTest::newRow("within the tolerance") << 1.999 << 1.0 << 1.0 << true;
        // A divisor of zero is replaced by 0.01, so 0.01 / 0.01 * 2 = 2 passes and nothing is
        // divided by zero.
        QTest::newRow("zero pixels per point held at 0.01") << 0.01 << 0.0 << 2.0 << true;
    }

    void showsPixels()
    {
        QFETCH(double, zoom);
        QFETCH(double, imagePixelsPerPoint);
        QFETCH(double, screenScale);
        QFETCH(bool, shows);
        QCOMPARE(EditorZoom::showsPixels(zoom, imagePixelsPerPoint, screenScale), shows);
    }
};

QTEST_GUILESS_MAIN(EditorZoomTest)
#include "tst_editorzoom.moc"
