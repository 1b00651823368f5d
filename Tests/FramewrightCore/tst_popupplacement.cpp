#include "FramewrightCore/Layout/PopupPlacement.h"

#include <QTest>

// Popovers and floating panels stay inside the usable part of their screen, wherever their anchor is.
class PopupPlacementTest : public QObject
{
    Q_OBJECT

private:
    // A 1920 × 1080 screen with a 30-pixel panel reserved at its top.
    static QRect available() { return QRect(0, 30, 1920, 1050); }

private Q_SLOTS:
    void hungFrom_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QSize popover(420, 569);
        QTest::newRow("room below") << QRect(300, 100, 28, 28) << popover << available() << QRect(300, 132, 420, 569);
        // The record bar of an area low on the screen: the settings open upwards, whole.
        QTest::newRow("low: above") << QRect(300, 900, 28, 28) << popover << available()
                                    << QRect(300, 900 - 4 - 569, 420, 569);
        QTest::newRow("near the right edge")
            << QRect(1880, 100, 28, 28) << popover << available() << QRect(1500, 132, 420, 569);
        QTest::newRow("left of the screen")
            << QRect(-10, 100, 28, 28) << popover << available() << QRect(0, 132, 420, 569);
        // Neither side has room: the side with more, pushed inside.
        QTest::newRow("short screen, more room below")
            << QRect(300, 200, 28, 28) << popover << QRect(0, 0, 1280, 600) << QRect(300, 31, 420, 569);
        QTest::newRow("short screen, more room above")
            << QRect(300, 400, 28, 28) << popover << QRect(0, 0, 1280, 600) << QRect(300, 0, 420, 569);
        QTest::newRow("taller than the screen: top in reach")
            << QRect(300, 400, 28, 28) << popover << QRect(0, 0, 1280, 500) << QRect(300, 0, 420, 569);
        QTest::newRow("second screen") << QRect(2000, 1300, 28, 28) << popover << QRect(1920, 0, 1280, 1440)
                                       << QRect(2000, 1300 - 4 - 569, 420, 569);
        QTest::newRow("gap kept below the panel")
            << QRect(300, 30, 28, 28) << QSize(200, 100) << available() << QRect(300, 62, 200, 100);
    }
    void hungFrom()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        const QRect found = PopupPlacement::hungFrom(anchor, size, available, 4);
        QCOMPARE(found, placed);
        if (size.height() <= available.height() && size.width() <= available.width())
            QVERIFY(available.contains(found));
    }

    void centredOn_data()
    {
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("centred") << QPoint(960, 540) << QSize(484, 200) << QRect(718, 440, 484, 200);
        // The search panel of a card in a stack at the left edge.
        QTest::newRow("left edge") << QPoint(10, 540) << QSize(484, 200) << QRect(0, 440, 484, 200);
        QTest::newRow("right edge") << QPoint(1910, 540) << QSize(484, 200) << QRect(1436, 440, 484, 200);
        QTest::newRow("under the top panel") << QPoint(960, 40) << QSize(484, 200) << QRect(718, 30, 484, 200);
        QTest::newRow("bottom edge") << QPoint(960, 1075) << QSize(484, 200) << QRect(718, 880, 484, 200);
        QTest::newRow("taller than the area: top wins")
            << QPoint(960, 540) << QSize(484, 1400) << QRect(718, 30, 484, 1400);
        QTest::newRow("wider than the area: right wins")
            << QPoint(960, 540) << QSize(2400, 200) << QRect(1920 - 2400, 440, 2400, 200);
    }
    void centredOn()
    {
        QFETCH(QPoint, centre);
        QFETCH(QSize, size);
        QFETCH(QRect, placed);
        QCOMPARE(PopupPlacement::centredOn(centre, size, available()), placed);
    }

    // The question of a take beside its controls, out of the recorded area.
    void besideClearOf_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("avoid");
        QTest::addColumn<QRect>("placed");
        // The pill under an area in the middle of the screen: the question to its right.
        QTest::newRow("right of the pill")
            << QRect(860, 716, 200, 44) << QRect(460, 300, 1000, 400) << QRect(1072, 716, 380, 160);
        // An area along the right edge, the pill beside it: the question to the pill's left.
        QTest::newRow("left of the pill")
            << QRect(1500, 500, 200, 44) << QRect(1720, 100, 200, 900) << QRect(1108, 500, 380, 160);
        // The pill at the bottom: the question pushed up stays clear beside it.
        QTest::newRow("pill at the bottom")
            << QRect(860, 1020, 200, 44) << QRect(0, 30, 1920, 880) << QRect(1072, 920, 380, 160);
        // An area over nearly the whole screen, the pill inside it: the question covers the least.
        QTest::newRow("no room outside") << QRect(860, 1000, 200, 44) << QRect(0, 30, 1920, 1050)
                                         << QRect(1072, 920, 380, 160);
    }
    void besideClearOf()
    {
        QFETCH(QRect, anchor);
        QFETCH(QRect, avoid);
        QFETCH(QRect, placed);
        const QRect found = PopupPlacement::besideClearOf(anchor, QSize(380, 160), avoid, available(), 12);
        QCOMPARE(found, placed);
        QVERIFY(available().contains(found));
    }
};

QTEST_MAIN(PopupPlacementTest)
#include "tst_popupplacement.moc"
