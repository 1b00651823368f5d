/*
 * Checks the geometry of the capture preview: how large it is, where the medium sits inside it,
 * and where its frame goes on the screen. size() fits the medium into 70 % of the screen without
 * enlarging it, and mediaRect() centres the medium in the resulting box. The frame is placed
 * beside a card or centred on a rectangle, then moved to keep 12 units from the screen's edges.
 * That last step is also tested alone through keptOnScreen().
 */
#include "FramewrightCore/Layout/CapturePreviewLayout.h"
#include "GeometryComparison.h"

#include <QTest>

class CapturePreviewLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void size_data()
    {
        QTest::addColumn<QSizeF>("medium");
        QTest::addColumn<QRectF>("screen");
        QTest::addColumn<QSizeF>("preview");
        const QRectF wide(0, 0, 1440, 900);
        // The height follows from the width and not from the screen: 720 × 10 / 16 is 450. On the
        // screen of 1000 × 600 below, 500 gives 312.5, rounded to 313, which is more than half of
        // 600.
        QTest::newRow("no medium: half the screen, 16:10") << QSizeF(0, 0) << wide << QSizeF(720, 450);
        QTest::newRow("negative medium") << QSizeF(-5, 100) << wide << QSizeF(720, 450);
        QTest::newRow("no medium on a smaller screen") << QSizeF() << QRectF(0, 0, 1000, 600) << QSizeF(500, 313);
        QTest::newRow("small medium is not enlarged") << QSizeF(300, 200) << wide << QSizeF(300, 200);
        // 70 % of 1440 × 900 is 1008 × 630. The medium has the same proportions, so both limits
        // are met at once with a factor of 0.35.
        QTest::newRow("large medium scaled to 70 %") << QSizeF(2880, 1800) << wide << QSizeF(1008, 630);
        // The height limits the scale to 0.315, which would leave a width of 6.3. The side is
        // raised to 80, so the preview no longer has the proportions of the medium.
        QTest::newRow("tall narrow medium: minimum width") << QSizeF(20, 2000) << wide << QSizeF(80, 630);
        QTest::newRow("flat medium: minimum height") << QSizeF(4000, 10) << wide << QSizeF(1008, 80);
        QTest::newRow("screen origin plays no part")
            << QSizeF(2880, 1800) << QRectF(-1440, 500, 1440, 900) << QSizeF(1008, 630);
    }

    void size()
    {
        QFETCH(QSizeF, medium);
        QFETCH(QRectF, screen);
        QFETCH(QSizeF, preview);
        QCOMPARE(CapturePreviewLayout::size(medium, screen), preview);
    }

    void mediaRect_data()
    {
        QTest::addColumn<QSizeF>("medium");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QRectF>("rect");
        // The width limits the scale to 0.5, which gives 200 × 150. The 50 left in height are
        // split evenly, hence y = 25.
        QTest::newRow("scaled down, centred") << QSizeF(400, 300) << QSizeF(200, 200) << QRectF(0, 25, 200, 150);
        QTest::newRow("small medium centred, not enlarged")
            << QSizeF(50, 20) << QSizeF(200, 100) << QRectF(75, 40, 50, 20);
        // The room left is 149 × 79, so the exact offsets would be 74.5 and 39.5. They are rounded
        // to whole units while the size stays.
        QTest::newRow("odd room rounded") << QSizeF(51, 21) << QSizeF(200, 100) << QRectF(75, 40, 51, 21);
        QTest::newRow("empty medium: the whole box") << QSizeF(0, 10) << QSizeF(200, 100) << QRectF(0, 0, 200, 100);
    }

    void mediaRect()
    {
        QFETCH(QSizeF, medium);
        QFETCH(QSizeF, box);
        QFETCH(QRectF, rect);
        COMPARE_RECT(CapturePreviewLayout::mediaRect(medium, box), rect);
    }

    void frameBesideACard_data()
    {
        QTest::addColumn<QRectF>("card");
        QTest::addColumn<QuickAccessEdge>("edge");
        QTest::addColumn<QRectF>("frame");
        const QRectF screen(0, 0, 1440, 900);
        // The gap to the card is 12: 1200 - 12 - 400 = 788. Vertically the centres meet at 175, so
        // the frame of height 200 starts at 75.
        QTest::newRow("cards on the right: to the left of the card")
            << QRectF(1200, 100, 210, 150) << QuickAccessEdge::right << QRectF(788, 75, 400, 200);
        QTest::newRow("cards on the left: to the right of the card")
            << QRectF(30, 100, 210, 150) << QuickAccessEdge::left << QRectF(252, 75, 400, 200);
        // Centred on the card the frame would start at 40 - 100 = -60, so it is moved up to the
        // margin of 12.
        QTest::newRow("kept above the bottom margin")
            << QRectF(30, 10, 210, 60) << QuickAccessEdge::left << QRectF(252, 12, 400, 200);
        // Beside the card it would start at 1222 and run past the screen. It is moved back to 1440
        // - 12 - 400 = 1028 and then covers part of the card: staying on the screen matters more.
        QTest::newRow("kept inside the right margin")
            << QRectF(1000, 400, 210, 150) << QuickAccessEdge::left << QRectF(1028, 375, 400, 200);
    }

    void frameBesideACard()
    {
        QFETCH(QRectF, card);
        QFETCH(QuickAccessEdge, edge);
        QFETCH(QRectF, frame);
        COMPARE_RECT(CapturePreviewLayout::frame(QSizeF(400, 200), card, edge, QRectF(0, 0, 1440, 900)), frame);
    }

    void frameCentredOnARectangle()
    {
        const QRectF screen(0, 0, 1440, 900);
        COMPARE_RECT(CapturePreviewLayout::frame(QSizeF(400, 200), QRectF(500, 300, 100, 100), screen),
            QRectF(350, 250, 400, 200));
        // The centre (5, 5) would put the origin at (-195, -95). The same margin applies as beside
        // a card, on both axes.
        COMPARE_RECT(
            CapturePreviewLayout::frame(QSizeF(400, 200), QRectF(0, 0, 10, 10), screen), QRectF(12, 12, 400, 200));
    }

    void keptOnScreen_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QRectF>("kept");
        QTest::newRow("inside stays") << QRectF(100, 100, 400, 200) << QRectF(100, 100, 400, 200);
        QTest::newRow("past the far corner") << QRectF(1300, 800, 400, 200) << QRectF(1028, 688, 400, 200);
        // The room between the margins is 1440 - 24 = 1416 wide. A frame of 1420 cannot keep both
        // margins, so it keeps the near one and runs over at the far side; its size is not
        // reduced.
        QTest::newRow("wider than the room: near edge, size kept")
            << QRectF(300, 100, 1420, 200) << QRectF(12, 100, 1420, 200);
        // At exactly 1416 just one position is possible, so the near and the far limit are both
        // 12.
        QTest::newRow("exactly as wide as the room") << QRectF(300, 100, 1416, 200) << QRectF(12, 100, 1416, 200);
        // The axes are handled apart: 1000 exceeds the 876 available in height and moves y to 12,
        // while x stays at 100.
        QTest::newRow("taller than the room") << QRectF(100, 300, 400, 1000) << QRectF(100, 12, 400, 1000);
    }

    void keptOnScreen()
    {
        QFETCH(QRectF, frame);
        QFETCH(QRectF, kept);
        COMPARE_RECT(CapturePreviewLayout::keptOnScreen(frame, QRectF(0, 0, 1440, 900)), kept);
        // Moved along with the screen.
        COMPARE_RECT(CapturePreviewLayout::keptOnScreen(frame.translated(-1440, 900), QRectF(-1440, 900, 1440, 900)),
            kept.translated(-1440, 900));
    }
};

QTEST_GUILESS_MAIN(CapturePreviewLayoutTest)
#include "tst_capturepreviewlayout.moc"
