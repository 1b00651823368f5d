/*
 * Checks the frame that DesktopCoverFrame::around computes for a cover on one screen, given the
 * list of all screens. Each data row names the screen, the list and the expected frame. The test
 * then checks two rules whatever the row: the frame contains the screen and intersects no other
 * one. In the rows the frame grows by one pixel on a single edge that no other screen adjoins.
 */
#include "FramewrightCore/Layout/DesktopCoverFrame.h"

#include <QTest>

// A desktop cover covers its whole screen without filling it exactly, and never reaches onto another
// screen.
class DesktopCoverFrameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void around_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("frame");
        const QRect left(0, 0, 1920, 1080);
        const QRect right(1920, 0, 2560, 1440);
        const QRect below(0, 1080, 1920, 1080);
        QTest::newRow("one screen: a pixel below") << left << QList<QRect> { left } << QRect(0, 0, 1920, 1081);
        QTest::newRow("side by side, the shorter one")
            << left << QList<QRect> { left, right } << QRect(0, 0, 1920, 1081);
        // Its bottom edge is free below the shorter screen's height too: nothing stands under it.
        QTest::newRow("side by side, the taller one")
            << right << QList<QRect> { left, right } << QRect(1920, 0, 2560, 1441);
        // The lower screen starts at y 1080, right under this one, so the extra pixel goes to the
        // right: 1921 wide, still 1080 high.
        QTest::newRow("one above the other, the upper one")
            << left << QList<QRect> { left, below } << QRect(0, 0, 1921, 1080);
        QTest::newRow("one above the other, the lower one")
            << below << QList<QRect> { left, below } << QRect(0, 1080, 1920, 1081);
        const QRect middle(1920, 1080, 1920, 1080);
        const QList<QRect> ring { middle, QRect(1920, 2160, 1920, 1080), QRect(3840, 1080, 1920, 1080),
            QRect(1920, 0, 1920, 1080), QRect(0, 1080, 1920, 1080) };
        // With all four edges taken there is no room for the extra pixel, and keeping off the
        // neighbours wins.
        QTest::newRow("surrounded on every side: the screen itself") << middle << ring << middle;
        // mid(0, 4) drops the last screen, the one on the left. The frame starts at x 1919 and is
        // 1921 wide, so its right edge stays put.
        QTest::newRow("surrounded but the left") << middle << ring.mid(0, 4) << QRect(1919, 1080, 1921, 1080);
    }

    void around()
    {
        QFETCH(QRect, screen);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, frame);
        const QRect found = DesktopCoverFrame::around(screen, screens);
        QCOMPARE(found, frame);
        QVERIFY(found.contains(screen));
        for (const QRect &other : screens) {
            if (other != screen)
                QVERIFY(!found.intersects(other));
        }
    }
};

QTEST_GUILESS_MAIN(DesktopCoverFrameTest)
#include "tst_desktopcoverframe.moc"
