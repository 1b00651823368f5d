/*
 * Runs a ScrollingWheel against a TestCapturePlatform and compares the wheel turns that the
 * platform recorded with the expected ones. init() builds a fresh chain for each test row:
 * platform, then the content list that reads from it, then the wheel that uses both. A test calls
 * scrollDown(), takes its result as "a step went out", and calls waitForSteps() before it reads
 * wheelTurns() or changes the platform's behaviour.
 */
#include "Framewright/Capture/ScreenContentList.h"
#include "Framewright/Scrolling/ScrollingWheel.h"
#include "Platform/StandIns/TestCapturePlatform.h"

#include <QTest>

namespace {

// The native rectangle is in device pixels; origin and size are both divided by the scale. Display
// 2 in init(), native (1920, 0, 2880, 1800) at scale 2, gets the geometry (960, 0, 1440, 900).
ScreenDescription screen(quint32 id, const QRect &native, qreal scale)
{
    ScreenDescription description;
    description.displayID = id;
    description.nativeGeometry = native;
    description.geometry = QRect(native.topLeft() / scale, native.size() / scale);
    description.frame = QRectF(description.geometry);
    description.scale = scale;
    return description;
}

} // namespace

// The scrolling capture's wheel steps turn the platform's wheel at the middle of the region, in device
// pixels of the display that shows it, and a step the display refused is told at the next one.
class ScrollingWheelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestCapturePlatform> m_platform;
    std::unique_ptr<ScreenContentList> m_contents;
    std::unique_ptr<ScrollingWheel> m_wheel;

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestCapturePlatform>();
        m_platform->setScreens({ screen(1, QRect(0, 0, 1920, 1080), 1), screen(2, QRect(1920, 0, 2880, 1800), 2) });
        m_contents = std::make_unique<ScreenContentList>(std::make_shared<PlatformShareableContentSource>(*m_platform));
        m_wheel = std::make_unique<ScrollingWheel>(*m_platform, m_contents.get());
    }
    void cleanup()
    {
        // The wheel was given a raw pointer to the list, so it goes first and the platform last.
        m_wheel.reset();
        m_contents.reset();
        m_platform.reset();
    }

    void stepsTurnAtTheMiddleOfTheRegion_data()
    {
        QTest::addColumn<quint32>("display");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("notches");
        QTest::addColumn<QPoint>("point"); // root coordinates; none when no step goes out
        QTest::newRow("first display") << 1u << QRectF(100, 200, 300, 400) << 3 << QPoint(250, 400);
        // The region's middle is (60, 45.5) points; times 2 that is (120, 91) pixels, added to the
        // display's native origin at x 1920.
        QTest::newRow("second display, twice as dense") << 2u << QRectF(10, 20, 100, 51) << 1 << QPoint(1920 + 120, 91);
        // The middle (2.5, 1.5) rounds up to (3, 2).
        QTest::newRow("half pixels round") << 1u << QRectF(0, 0, 5, 3) << 2 << QPoint(3, 2);
        QTest::newRow("unknown display") << 7u << QRectF(0, 0, 100, 100) << 1 << QPoint();
    }
    void stepsTurnAtTheMiddleOfTheRegion()
    {
        QFETCH(quint32, display);
        QFETCH(QRectF, rect);
        QFETCH(int, notches);
        QFETCH(QPoint, point);
        const bool sent = m_wheel->scrollDown(CaptureRegion(display, rect), notches);
        m_wheel->waitForSteps();
        QCOMPARE(sent, !point.isNull());
        const QList<TestCapturePlatform::WheelTurn> turns = point.isNull()
            ? QList<TestCapturePlatform::WheelTurn>()
            : QList<TestCapturePlatform::WheelTurn>({ { point, notches } });
        QCOMPARE(m_platform->wheelTurns(), turns);
    }

    // The step goes out before the display answers; a refusal makes the next step fail, once.
    void aRefusedStepIsToldAtTheNext()
    {
        const CaptureRegion region(1, QRectF(0, 0, 100, 100));
        // The refusal must have arrived before failWheel(false), hence the wait in between.
        m_platform->failWheel(true);
        QVERIFY(m_wheel->scrollDown(region, 1));
        m_wheel->waitForSteps();
        m_platform->failWheel(false);
        QVERIFY(!m_wheel->scrollDown(region, 1));
        m_wheel->waitForSteps();
        QVERIFY(m_platform->wheelTurns().isEmpty());
        // Two notches tell this turn from the earlier one-notch steps.
        QVERIFY(m_wheel->scrollDown(region, 2));
        m_wheel->waitForSteps();
        QCOMPARE(m_platform->wheelTurns(), QList<TestCapturePlatform::WheelTurn>({ { QPoint(50, 50), 2 } }));
    }

    void withoutADisplayNoStepGoesOut()
    {
        m_platform->disconnect();
        // Assigning m_contents destroys the old list, so the wheel that points to it has to go
        // before.
        m_wheel.reset();
        m_contents = std::make_unique<ScreenContentList>(std::make_shared<PlatformShareableContentSource>(*m_platform));
        m_wheel = std::make_unique<ScrollingWheel>(*m_platform, m_contents.get());
        QVERIFY(!m_wheel->scrollDown(CaptureRegion(1, QRectF(0, 0, 100, 100)), 1));
        m_wheel->waitForSteps();
        QVERIFY(m_platform->wheelTurns().isEmpty());
    }
};

QTEST_MAIN(ScrollingWheelTest)
#include "tst_scrollingwheel.moc"
