#include "CaptureFakes.h"
#include "Framewright/Capture/PanelConcealer.h"

#include <QTest>
#include <QWidget>

// Which of our windows are hidden for a grab: those the grab would show, and only those.
class PanelConcealerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hiddenOnlyWhereTheGrabWouldShowIt_data()
    {
        QTest::addColumn<QRect>("frame"); // where the server has the window
        QTest::addColumn<QRegion>("uncovered"); // what of it windows in front leave showing
        QTest::addColumn<QPoint>("placed"); // where the program last put it
        QTest::addColumn<QRect>("area"); // what is grabbed
        QTest::addColumn<bool>("hidden");

        const QRect frame(100, 100, 200, 150);
        QTest::newRow("in view over the area")
            << frame << QRegion(frame) << frame.topLeft() << QRect(0, 0, 800, 600) << true;
        QTest::newRow("away from the area")
            << frame << QRegion(frame) << frame.topLeft() << QRect(400, 400, 100, 100) << false;
        // Under a full-screen window: hiding it would change nothing the grab shows.
        QTest::newRow("wholly covered") << frame << QRegion() << frame.topLeft() << QRect(0, 0, 800, 600) << false;
        QTest::newRow("its showing part over the area")
            << frame << QRegion(250, 100, 50, 150) << frame.topLeft() << QRect(260, 0, 100, 600) << true;
        QTest::newRow("only its covered part over the area")
            << frame << QRegion(250, 100, 50, 150) << frame.topLeft() << QRect(0, 0, 200, 600) << false;
        // The server's answer may predate a move the program has just asked for.
        QTest::newRow("covered, but just moved into view")
            << frame << QRegion() << QPoint(500, 100) << QRect(0, 0, 800, 600) << true;
    }
    void hiddenOnlyWhereTheGrabWouldShowIt()
    {
        QFETCH(QRect, frame);
        QFETCH(QRegion, uncovered);
        QFETCH(QPoint, placed);
        QFETCH(QRect, area);
        QFETCH(bool, hidden);

        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        panel.setGeometry(QRect(placed, frame.size()));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const quint32 id = quint32(panel.winId());
        auto grabber = std::make_shared<FakeGrabber>();
        grabber->frames.insert(id, frame);
        grabber->uncovered.insert(id, uncovered);
        // Short waits: the fake screen never changes, so a hidden panel's place settles by waiting.
        PanelConcealer concealer(grabber, SettleTracker::Timing { 5, 20, 200 });

        std::optional<bool> visibleAtGrab;
        concealer.whileConcealed({ id }, { area }, [&] {
            QMetaObject::invokeMethod(
                &panel, [&] { visibleAtGrab = panel.isVisible(); }, Qt::BlockingQueuedConnection);
        });
        QTRY_VERIFY_WITH_TIMEOUT(visibleAtGrab.has_value(), 5000);
        QCOMPARE(!*visibleAtGrab, hidden);
        QTRY_VERIFY_WITH_TIMEOUT(panel.isVisible(), 5000);
    }
};

QTEST_MAIN(PanelConcealerTest)
#include "tst_panelconcealer.moc"
