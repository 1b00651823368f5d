#include "Framewright/RecordingHUD/RegionOutline.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Support/PatternWindow.h"
#include "Support/ShownInk.h"

#include <QTest>

#include <memory>

namespace {

const QColor backdropColor(40, 90, 160);
const QRect backdropAt(200, 150, 600, 400);

} // namespace

// The outline round an area on a real screen (FW_COMPOSITOR=1 runs it once more under a compositor):
// exactly the ink that one view round the whole area paints, where it paints it, nothing on the area,
// and gone with its owner.
class RegionOutlineDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_backdrop = showBackdrop(*m_grabber, backdropAt, backdropColor);
        QVERIFY(m_backdrop);
    }

    void showsTheViewsInkRoundTheArea_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::newRow("wide") << QSize(400, 250);
        QTest::newRow("narrow: the brackets meet") << QSize(20, 200);
        QTest::newRow("tiny") << QSize(8, 8);
    }
    void showsTheViewsInkRoundTheArea()
    {
        QFETCH(QSize, area);
        const QRect where(backdropAt.topLeft() + QPoint(60, 50), area);
        RegionOutlineView view(area, RegionOutline::margin, Qt::red);
        QImage ink(view.size(), QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        view.render(&ink);
        const bool composited = FloatingWindowHints::compositorRunning();
        QImage expected = PatternWindow::solid(view.size(), backdropColor).convertToFormat(QImage::Format_RGB32);
        for (const QRect &rect : view.paintedRegion()) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x)
                    expected.setPixel(x, y, shownOver(ink.pixel(x, y), backdropColor, composited));
            }
        }
        const QRect frame(where.topLeft() - QPoint(RegionOutline::margin, RegionOutline::margin), view.size());
        {
            const RegionOutline outline(where, Qt::red);
            QTRY_VERIFY(outline.shown().isFinished());
            QCOMPARE(outline.shown().result().size(), 4);
            QString difference;
            // A compositor may show the windows a frame after the server maps them.
            const bool shown
                = QTest::qWaitFor([&] { return screenShows(*m_grabber, frame, expected, &difference); }, 5000);
            QVERIFY2(shown, qPrintable(difference));
        }
        QTRY_VERIFY(screenShowsOnly(*m_grabber, frame, backdropColor));
    }

private:
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    std::unique_ptr<PatternWindow> m_backdrop;
};

QTEST_MAIN(RegionOutlineDesktopTest)
#include "tst_regionoutline_desktop.moc"
