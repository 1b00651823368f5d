#include "Platform/Screens/DisplayIdentifier.h"
#include "Platform/Screens/GlobalCoordinates.h"
#include "Platform/Screens/ScreenDescription.h"

#include <QTest>

using namespace GlobalCoordinates;

class GlobalCoordinatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qtToModel_data()
    {
        QTest::addColumn<QRectF>("primary");
        QTest::addColumn<QRectF>("qt");
        QTest::addColumn<QRectF>("model");
        const QRectF hd(0, 0, 1920, 1080);
        QTest::newRow("on the primary") << hd << QRectF(100, 100, 200, 50) << QRectF(100, 930, 200, 50);
        QTest::newRow("the primary itself") << hd << hd << QRectF(0, 0, 1920, 1080);
        QTest::newRow("display above the primary") << hd << QRectF(0, -1440, 2560, 1440) << QRectF(0, 1080, 2560, 1440);
        QTest::newRow("display below and left")
            << hd << QRectF(-1280, 1080, 1280, 1024) << QRectF(-1280, -1024, 1280, 1024);
        QTest::newRow("primary not at the desktop origin")
            << QRectF(1920, 0, 1280, 1024) << QRectF(0, 0, 1920, 1080) << QRectF(-1920, -56, 1920, 1080);
        QTest::newRow("negative size is standardised")
            << hd << QRectF(300, 150, -200, -50) << QRectF(100, 930, 200, 50);
        QTest::newRow("fractional") << hd << QRectF(0.5, 0.25, 10.5, 3.5) << QRectF(0.5, 1076.25, 10.5, 3.5);
    }
    void qtToModel()
    {
        QFETCH(QRectF, primary);
        QFETCH(QRectF, qt);
        QFETCH(QRectF, model);
        QCOMPARE(toModel(qt, primary), model);
        QCOMPARE(fromModel(model, primary), qt.normalized());
    }

    void points()
    {
        const QRectF primary(0, 0, 1920, 1080);
        QCOMPARE(toModel(QPointF(0, 0), primary), QPointF(0, 1080));
        QCOMPARE(toModel(QPointF(10, 1080), primary), QPointF(10, 0));
        QCOMPARE(fromModel(QPointF(10, 0), primary), QPointF(10, 1080));
        const QRectF offset(1920, 200, 1280, 1024);
        QCOMPARE(fromModel(toModel(QPointF(5, 7), offset), offset), QPointF(5, 7));
    }

    void windowList()
    {
        // The window list keeps y downwards but measures from the primary's top-left corner.
        const QRectF primary(1920, 200, 1280, 1024);
        QCOMPARE(toWindowList(QRectF(1920, 200, 10, 10), primary), QRectF(0, 0, 10, 10));
        QCOMPARE(toWindowList(QRectF(100, -300, 10, 10), primary), QRectF(-1820, -500, 10, 10));
        QCOMPARE(fromWindowList(QRectF(-1820, -500, 10, 10), primary), QRectF(100, -300, 10, 10));
        // The flip of a model rectangle against the primary's height is the same place.
        const QRectF qt(2000, 300, 50, 40);
        const QRectF model = toModel(qt, primary);
        const QRectF flipped(model.x(), primary.height() - (model.y() + model.height()), model.width(), model.height());
        QCOMPARE(toWindowList(qt, primary), flipped);
    }

    void nativePixels_data()
    {
        QTest::addColumn<QRectF>("logicalScreen");
        QTest::addColumn<QRectF>("nativeScreen");
        QTest::addColumn<QRectF>("native");
        QTest::addColumn<QRectF>("logical");
        QTest::newRow("scale 1") << QRectF(0, 0, 1920, 1080) << QRectF(0, 0, 1920, 1080) << QRectF(10, 20, 30, 40)
                                 << QRectF(10, 20, 30, 40);
        // Qt keeps the corner where X11 has it and shrinks only the size.
        QTest::newRow("scale 2, offset screen") << QRectF(1280, 200, 1280, 720) << QRectF(1280, 200, 2560, 1440)
                                                << QRectF(1480, 300, 400, 200) << QRectF(1380, 250, 200, 100);
        QTest::newRow("scale 1.5") << QRectF(0, 0, 1280, 720) << QRectF(0, 0, 1920, 1080) << QRectF(150, 300, 3, 3)
                                   << QRectF(100, 200, 2, 2);
    }
    void nativePixels()
    {
        QFETCH(QRectF, logicalScreen);
        QFETCH(QRectF, nativeScreen);
        QFETCH(QRectF, native);
        QFETCH(QRectF, logical);
        const ScreenScaling screen { logicalScreen, nativeScreen };
        QCOMPARE(nativeToLogical(native, screen), logical);
        QCOMPARE(logicalToNative(logical, screen), native);
    }

    void displayIdentifiers()
    {
        // FNV-1a, 32 bits, of the UTF-8 bytes.
        QCOMPARE(displayIdentifier(QString()), 0x811c9dc5u);
        QCOMPARE(displayIdentifier(QStringLiteral("a")), 0xe40c292cu);
        QCOMPARE(displayIdentifier(QStringLiteral("foobar")), 0xbf9cf968u);
        // FNV-1a of the UTF-8 name, worked out apart from the code.
        QCOMPARE(displayIdentifier(QStringLiteral("DP-1")), 0x1dbad777u);
        QCOMPARE(displayIdentifier(QStringLiteral("DP-2")), 0x1ebad90au);
        QVERIFY(displayIdentifier(QStringLiteral("é")) != displayIdentifier(QStringLiteral("e")));
    }

    void describedScreens()
    {
        ScreenInput side { QStringLiteral("right"), QRect(1280, 200, 1280, 720), 2.0, {}, false };
        ScreenInput main { QStringLiteral("left"), QRect(0, 0, 1280, 1024), 1.0, QRect(0, 0, 1280, 1024), true };
        const QList<ScreenDescription> screens = describeScreens({ side, main });
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens[0].name, QStringLiteral("left"));
        QVERIFY(screens[0].primary);
        QVERIFY(!screens[1].primary);
        QCOMPARE(screens[0].frame, QRectF(0, 0, 1280, 1024));
        QCOMPARE(screens[1].frame, QRectF(1280, 104, 1280, 720));
        QCOMPARE(screens[1].displayID, 0x78e32de5u); // FNV-1a of "right"
        QCOMPARE(screens[1].nativeGeometry, QRect(1280, 200, 2560, 1440));
        QCOMPARE(screens[1].scale, 2.0);

        // Without a primary the first screen counts as one; a broken ratio counts as 1.
        const auto none
            = describeScreens({ ScreenInput { QStringLiteral("a"), QRect(0, 0, 10, 10), qQNaN(), {}, false } });
        QVERIFY(none[0].primary);
        QCOMPARE(none[0].scale, 1.0);
        QVERIFY(describeScreens({}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(GlobalCoordinatesTest)
#include "tst_globalcoordinates.moc"
