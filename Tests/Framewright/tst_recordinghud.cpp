#include "Framewright/Recording/FoldTransition.h"
#include "Framewright/Recording/RecordingDim.h"
#include "Framewright/RecordingHUD/RegionOutline.h"

#include <QBitmap>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <algorithm>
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

    // The outline's windows, one for each side, together show exactly what one view round the whole
    // area paints, where it paints it, and each band is painted as that view would be there.
    void theOutlineWindowsShowTheViewsInk_data() { theOutlinePaintsOnlyOutsideTheArea_data(); }
    void theOutlineWindowsShowTheViewsInk()
    {
        QFETCH(QSize, area);
        const QRect where(QPoint(200, 150), area);
        const RegionOutline outline(where, Qt::red);
        RegionOutlineView view(area, RegionOutline::margin, Qt::red);
        const QPoint origin = where.topLeft() - QPoint(RegionOutline::margin, RegionOutline::margin);
        QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        view.render(&whole);
        // The sides come one a turn of the event loop.
        QVERIFY(outline.panels().isEmpty());
        QTRY_VERIFY(outline.isComplete());
        QRegion shown;
        const QList<HUDPanel *> panels = outline.panels();
        QCOMPARE(panels.size(), 4);
        for (HUDPanel *panel : panels) {
            QVERIFY(panel->isVisible());
            QVERIFY(!panel->mask().isEmpty());
            const QRect frame = panel->geometry();
            QVERIFY(!frame.intersects(where));
            shown += panel->mask().translated(frame.topLeft());
            QImage part(frame.size(), QImage::Format_ARGB32_Premultiplied);
            part.fill(Qt::transparent);
            auto *band = panel->findChild<RegionOutlineBand *>();
            QVERIFY(band);
            band->render(&part);
            QCOMPARE(part, whole.copy(frame.translated(-origin)));
        }
        QCOMPARE(shown, view.paintedRegion().translated(origin));
    }

    // Closing the outline takes every side off the screen at once; their windows go afterwards.
    void aClosedOutlineVanishesAtOnce()
    {
        auto outline = std::make_unique<RegionOutline>(QRect(100, 100, 300, 200), Qt::red);
        QTRY_VERIFY(outline->isComplete());
        QList<QPointer<HUDPanel>> sides;
        for (HUDPanel *panel : outline->panels())
            sides.append(panel);
        QCOMPARE(sides.size(), 4);
        outline.reset();
        for (const QPointer<HUDPanel> &side : std::as_const(sides))
            QVERIFY(!side || !side->isVisible());
        QTRY_VERIFY(std::all_of(sides.begin(), sides.end(), [](const QPointer<HUDPanel> &side) { return !side; }));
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
