/*
 * Splits the test screen into two monitors, one at scale 2 and one at scale 1, and checks how they
 * are described. The scale factors are set before the application starts, the split is made once
 * in initTestCase, and both tests then read that layout. One looks at Qt's own screens, the other
 * at ScreenList, whose entries join native pixels, points and identifiers.
 */
#include "Platform/Screens/DisplayIdentifier.h"
#include "Platform/Screens/ScreenList.h"
#include "Support/VirtualMonitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Qt reads per-screen factors when it starts; the left monitor is a "Retina" one.
static const bool s_scaleFactors = [] {
    // Runs during static initialization, before the main function from QTEST_MAIN creates the
    // application; set from initTestCase it would come too late.
    qputenv("QT_SCREEN_SCALE_FACTORS", "left=2;right=1");
    return true;
}();

class ScreensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(s_scaleFactors);
        QString error;
        // Two monitors of different sizes inside the harness's 1920 × 1080 screen; the right one sits
        // 200 pixels lower.
        QVERIFY2(
            splitScreenIntoMonitors(
                { { "left", QRect(0, 0, 1280, 1024), true }, { "right", QRect(1280, 200, 640, 720), false } }, &error),
            qPrintable(error));
        // Qt learns of the new monitors through events, so both checks retry while the event loop
        // runs.
        QTRY_COMPARE(QGuiApplication::screens().size(), 2);
        QTRY_COMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("left"));
    }

    void qtSeesBothMonitors()
    {
        QScreen *left = QGuiApplication::screens().at(0);
        QScreen *right = QGuiApplication::screens().at(1);
        QCOMPARE(left->name(), QStringLiteral("left"));
        QCOMPARE(right->name(), QStringLiteral("right"));
        QCOMPARE(left->devicePixelRatio(), 2.0);
        // Only the size is divided by the scale: 1280 × 1024 becomes 640 × 512. The right monitor
        // keeps its origin at x = 1280, which leaves a gap in Qt's coordinates from 640 on.
        QCOMPARE(left->geometry(), QRect(0, 0, 640, 512));
        QCOMPARE(right->geometry(), QRect(1280, 200, 640, 720));
    }

    void modelsView()
    {
        const QList<ScreenDescription> screens = ScreenList::current();
        QCOMPARE(screens.size(), 2);
        const ScreenDescription &left = screens[0];
        const ScreenDescription &right = screens[1];
        QVERIFY(left.primary);
        QCOMPARE(left.displayID, displayIdentifier(QStringLiteral("left")));
        QCOMPARE(right.displayID, displayIdentifier(QStringLiteral("right")));
        QCOMPARE(left.scale, 2.0);
        QCOMPARE(right.scale, 1.0);
        // Device pixels come from RandR, points from Qt.
        QCOMPARE(left.nativeGeometry, QRect(0, 0, 1280, 1024));
        QCOMPARE(right.nativeGeometry, QRect(1280, 200, 640, 720));
        // Lower-left origin at the primary, y up: the right monitor reaches below the primary.
        QCOMPARE(left.frame, QRectF(0, 0, 640, 512));
        // The right monitor's bottom edge is at 200 + 720 = 920 from the top, so its y is 512 -
        // 920 = -408, and its top edge is at 312.
        QCOMPARE(right.frame, QRectF(1280, 512 - 920, 640, 720));

        QCOMPARE(ScreenList::displayGeometries(),
            (QList<DisplayGeometry> { DisplayGeometry(left.displayID, left.frame, 2.0),
                DisplayGeometry(right.displayID, right.frame, 1.0) }));
        QCOMPARE(ScreenList::find(right.displayID)->name, QStringLiteral("right"));
        QVERIFY(!ScreenList::find(12345));
        QCOMPARE(ScreenList::qtScreen(left.displayID), QGuiApplication::primaryScreen());
        QCOMPARE(ScreenList::qtScreen(12345), nullptr);
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
