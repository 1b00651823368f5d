#include "Framewright/Design/CornerBrackets.h"
#include "Framewright/Recording/FoldTransition.h"
#include "Framewright/Recording/RecordingDim.h"
#include "Framewright/RecordingHUD/RegionOutline.h"

#include <QBitmap>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

// Where the take's outline, dim and fold put their pixels: never on the recorded area.
class RecordingHUDTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theOutlinePaintsOnlyOutsideTheArea_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::newRow("wide") << QSize(1000, 600);
        QTest::newRow("narrow: the brackets meet") << QSize(20, 300);
        QTest::newRow("tiny") << QSize(8, 8);
    }
    void theOutlinePaintsOnlyOutsideTheArea()
    {
        QFETCH(QSize, area);
        const RegionOutlineView view(area, RegionOutline::margin, Qt::red);
        QCOMPARE(view.size(), area + QSize(24, 24));
        QCOMPARE(view.hole(), QRect(QPoint(12, 12), area));
        const QRegion painted = view.paintedRegion();
        QVERIFY(!painted.intersects(view.hole()));
        // The hairline lies on the first band of pixels round the area, the brackets on the corners.
        const QRect ring = view.hole().adjusted(-1, -1, 1, 1);
        QVERIFY(painted.contains(QPoint(ring.left(), ring.center().y())));
        QVERIFY(painted.contains(QPoint(ring.center().x(), ring.bottom())));
        QVERIFY(painted.contains(view.hole().topLeft() - QPoint(3, 3)));
        // Nothing beyond the brackets' band.
        QVERIFY(!painted.intersects(QRect(0, 0, view.width(), 8)));
    }

    // A side's shape is the points its pixels cover at least half, as Qt's own alpha mask has it, in
    // a few rectangles rather than one a row.
    void aSidesShapeIsItsOpaquePart()
    {
        const RegionOutlineInk ink(QSize(1000, 600), RegionOutline::margin, Qt::red);
        const QList<RegionOutlineInk::PaintedBand> bands = ink.paintedBands();
        QCOMPARE(bands.size(), 4);
        for (const RegionOutlineInk::PaintedBand &band : bands) {
            const QRegion alphaMask(QBitmap::fromImage(band.pixels.createAlphaMask()));
            QVERIFY((band.ink ^ alphaMask).isEmpty());
            QVERIFY(band.ink.rectCount() <= 16);
        }
        QImage edges(4, 3, QImage::Format_ARGB32_Premultiplied);
        edges.fill(Qt::transparent);
        edges.setPixel(0, 0, qRgba(0, 0, 0, 128));
        edges.setPixel(1, 0, qRgba(0, 0, 0, 127));
        edges.setPixel(3, 2, qRgba(255, 255, 255, 255));
        QVERIFY(
            (RegionOutlineInk::opaquePart(edges) ^ QRegion(QRect(0, 0, 1, 1)) ^ QRegion(QRect(3, 2, 1, 1))).isEmpty());
    }

    // The sides, painted one by one, together show exactly what one view round the whole area
    // paints, where it paints it.
    void theSidesTogetherShowTheViewsInk_data() { theOutlinePaintsOnlyOutsideTheArea_data(); }
    void theSidesTogetherShowTheViewsInk()
    {
        QFETCH(QSize, area);
        RegionOutlineView view(area, RegionOutline::margin, Qt::red);
        QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        view.render(&whole);
        QRegion shown;
        const QList<RegionOutlineInk::PaintedBand> sides
            = RegionOutlineInk(area, RegionOutline::margin, Qt::red).paintedBands();
        QCOMPARE(sides.size(), 4);
        for (const RegionOutlineInk::PaintedBand &side : sides) {
            QVERIFY(!side.band.intersects(view.hole()));
            QCOMPARE(side.pixels, whole.copy(side.band));
            shown += side.ink.translated(side.band.topLeft());
        }
        QCOMPARE(shown, RegionOutlineInk::opaquePart(whole));
    }

    // On a screen of more pixels than points the sides are painted in its pixels: the same ink,
    // scaled, round a hole of the area's pixels, and still none of it on the hole.
    void atAScaleTheSidesKeepOffTheArea_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("twice") << QSize(1000, 600) << 2.0;
        QTest::newRow("a quarter more, odd sizes") << QSize(333, 201) << 1.25;
        QTest::newRow("half more, tiny") << QSize(8, 8) << 1.5;
    }
    void atAScaleTheSidesKeepOffTheArea()
    {
        QFETCH(QSize, area);
        QFETCH(qreal, scale);
        const RegionOutlineInk ink(area, RegionOutline::margin, Qt::red);
        const int margin = ink.marginPixels(scale);
        QCOMPARE(margin, int(std::ceil(RegionOutline::margin * scale)));
        const QRect hole(QPoint(margin, margin),
            QSize(int(std::round(area.width() * scale)), int(std::round(area.height() * scale))));
        QRegion shown;
        for (const RegionOutlineInk::PaintedBand &side : ink.paintedBands(scale)) {
            QVERIFY(!side.band.intersects(hole));
            QCOMPARE(side.pixels.size(), side.band.size());
            shown += side.ink.translated(side.band.topLeft());
        }
        QVERIFY(!shown.intersects(hole));
        // The hairline hugs the hole on each side, the brackets its corners, and the outer half of
        // the margin stays empty, as at one pixel a point.
        QVERIFY(shown.contains(QPoint(hole.left() - 1, hole.center().y())));
        QVERIFY(shown.contains(QPoint(hole.right() + 1, hole.center().y())));
        QVERIFY(shown.contains(QPoint(hole.center().x(), hole.top() - 1)));
        QVERIFY(shown.contains(QPoint(hole.center().x(), hole.bottom() + 1)));
        const int corner = int(std::ceil(2 * scale));
        QVERIFY(shown.contains(hole.topLeft() - QPoint(corner, corner)));
        QVERIFY(shown.contains(hole.bottomRight() + QPoint(corner, corner)));
        QVERIFY(!shown.intersects(QRect(0, 0, hole.width() + 2 * margin, margin / 2)));
    }

    // Every arm of every bracket has the one length min(arm, width / 2, height / 2): a narrow or a
    // flat rectangle shortens the arms along both edges alike.
    void bracketArmsHaveOneLength_data()
    {
        QTest::addColumn<qreal>("arm");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("length");
        QTest::newRow("roomy") << 21.0 << QRectF(0, 0, 1000, 600) << 21.0;
        QTest::newRow("narrow") << 10.0 << QRectF(0, 0, 8, 40) << 4.0;
        QTest::newRow("flat") << 10.0 << QRectF(5, 5, 40, 8) << 4.0;
        QTest::newRow("outline of a narrow area") << 21.0 << QRectF(0, 0, 23, 303) << 11.5;
    }
    void bracketArmsHaveOneLength()
    {
        QFETCH(qreal, arm);
        QFETCH(QRectF, rect);
        QFETCH(qreal, length);
        const QPainterPath path = CornerBrackets(arm).path(rect);
        // Four L shapes of three points each: an arm's end, the corner, the other arm's end.
        QCOMPARE(path.elementCount(), 12);
        for (int corner = 0; corner < 4; ++corner) {
            const QPointF end1 = path.elementAt(3 * corner);
            const QPointF at = path.elementAt(3 * corner + 1);
            const QPointF end2 = path.elementAt(3 * corner + 2);
            QVERIFY(
                at == rect.topLeft() || at == rect.topRight() || at == rect.bottomLeft() || at == rect.bottomRight());
            QCOMPARE(QLineF(at, end1).length(), length);
            QCOMPARE(QLineF(at, end2).length(), length);
        }
    }

    void theDimsHoleIsTheAreaOnItsScreen_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("hole");
        QTest::newRow("primary") << QRect(100, 200, 400, 300) << QRect(0, 0, 1920, 1080) << QRect(100, 200, 400, 300);
        QTest::newRow("screen on the left")
            << QRect(-1000, 200, 400, 300) << QRect(-1920, 0, 1920, 1080) << QRect(920, 200, 400, 300);
    }
    void theDimsHoleIsTheAreaOnItsScreen()
    {
        QFETCH(QRect, area);
        QFETCH(QRect, screen);
        QFETCH(QRect, hole);
        QCOMPARE(RecordingDim::hole(area, screen), hole);
    }

    void theFoldGlidesFromTheBarIntoTheTarget()
    {
        const QRect from(100, 100, 600, 52);
        const QRect end(120, 40, 480, 48);
        const QRect bounds = FoldTransition::bounds(from, end);
        QCOMPARE(bounds, QRect(76, 16, 648, 160));
        QCOMPARE(FoldTransition::startShape(from, bounds), (FoldTransition::Shape { QRectF(24, 84, 600, 52), 16 }));
        QCOMPARE(FoldTransition::endShape(end, bounds), (FoldTransition::Shape { QRectF(44, 24, 480, 48), 24 }));
    }
};

QTEST_MAIN(RecordingHUDTest)
#include "tst_recordinghud.moc"
