#include "FramewrightCore/Layout/CoachTipLayout.h"
#include "FramewrightCore/Settings/CoachTip.h"

#include <QTest>

using CoachTipLayout::Placement;

// Where a coach tip stands beside its target, and which tips count as shown. Rectangles are in the
// model's space (y upwards): QRectF's top() is a rectangle's lower edge.
class CoachTipLayoutTest : public QObject
{
    Q_OBJECT

private:
    // A 1920 × 1080 screen whose visible frame leaves a 30-point panel at the bottom.
    static QRectF visible() { return QRectF(0, 30, 1920, 1050); }
    // A callout panel of 110 points: 86 of card and pointer between the two clear margins.
    static constexpr double panelHeight = 110;

private Q_SLOTS:
    void placement_data()
    {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<double>("calloutX");
        QTest::addColumn<bool>("pointsDown");
        QTest::addColumn<double>("notchX");
        QTest::addColumn<QPointF>("panelOrigin");

        // Room above: the pointer's tip stands 4 points above the target's upper edge.
        QTest::newRow("above, centred") << QRectF(660, 40, 600, 52) << visible() << 820.0 << true << 140.0
                                        << QPointF(808, 92 + 4 - 12);
        // Exactly the callout's height and the gap left above: still above.
        QTest::newRow("room just enough") << QRectF(660, 1080 - 4 - 86 - 20, 600, 20) << visible() << 820.0 << true
                                          << 140.0 << QPointF(808, 1080 - 4 - 86 + 4 - 12);
        // One point short: below, the pointer's tip 4 points under the target's lower edge.
        QTest::newRow("near the top, below") << QRectF(660, 1080 - 4 - 86 - 19, 600, 20) << visible() << 820.0 << false
                                             << 140.0 << QPointF(808, 971 - 4 + 12 - panelHeight);
        // Near the left side: the card keeps 8 points in, the pointer moves toward the target.
        QTest::newRow("left side") << QRectF(10, 400, 60, 60) << visible() << 8.0 << true << 32.0
                                   << QPointF(-4, 460 + 4 - 12);
        // At the very edge the pointer stops 21 points from the card's end.
        QTest::newRow("left edge, pointer limit")
            << QRectF(0, 400, 10, 60) << visible() << 8.0 << true << 21.0 << QPointF(-4, 452);
        QTest::newRow("right edge, pointer limit")
            << QRectF(1910, 400, 10, 60) << visible() << 1632.0 << true << 259.0 << QPointF(1620, 452);
        // A visible frame narrower than the card: the right limit wins.
        QTest::newRow("narrow bounds") << QRectF(100, 100, 50, 50) << QRectF(100, 0, 200, 1000) << 12.0 << true << 113.0
                                       << QPointF(0, 142);
        // A screen not at the origin (left of the primary display, negative x).
        QTest::newRow("left screen") << QRectF(-1000, 500, 100, 40) << QRectF(-1280, 0, 1280, 1024) << -1090.0 << true
                                     << 140.0 << QPointF(-1102, 532);
    }

    void placement()
    {
        QFETCH(QRectF, target);
        QFETCH(QRectF, bounds);
        const Placement placed = CoachTipLayout::place(target, bounds, panelHeight);
        QTEST(placed.calloutX, "calloutX");
        QTEST(placed.pointsDown, "pointsDown");
        QTEST(placed.notchX, "notchX");
        QTEST(placed.panelOrigin, "panelOrigin");
    }

    void bounds_data()
    {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<bool>("withScreens");
        QTest::addColumn<bool>("withMain");
        QTest::addColumn<QRectF>("expected");

        QTest::newRow("first screen met") << QRectF(100, 100, 10, 10) << true << true << visible();
        // A target across both screens belongs to the first in the list that it meets.
        QTest::newRow("across screens") << QRectF(1900, 100, 100, 10) << true << true << visible();
        QTest::newRow("second screen") << QRectF(2000, 100, 10, 10) << true << true << QRectF(1920, 0, 1280, 1000);
        QTest::newRow("off every screen") << QRectF(-500, -500, 10, 10) << true << true << QRectF(0, 0, 50, 50);
        QTest::newRow("no screen at all") << QRectF(-500, -500, 10, 10) << false << false << QRectF(-500, -500, 10, 10);
    }

    void bounds()
    {
        QFETCH(QRectF, target);
        QFETCH(bool, withScreens);
        QFETCH(bool, withMain);
        QList<CoachTipLayout::Screen> screens;
        if (withScreens) {
            screens = { { QRectF(0, 0, 1920, 1080), visible() },
                { QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1000) } };
        }
        const std::optional<QRectF> main = withMain ? std::optional<QRectF>(QRectF(0, 0, 50, 50)) : std::nullopt;
        QTEST(CoachTipLayout::bounds(target, screens, main), "expected");
    }

    void shownOnlyByAStoredTrue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");

        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("one") << QVariant(qint64(1)) << true;
        // Text is not a Boolean.
        QTest::newRow("text") << QVariant(QStringLiteral("true")) << false;
    }

    void shownOnlyByAStoredTrue()
    {
        QFETCH(QVariant, stored);
        QVariantMap view;
        if (stored.isValid())
            view.insert(QStringLiteral("coachTipShown.captureBar"), stored);
        QTEST(CoachTipSettings::wasShown(view, CoachTip::captureBar), "shown");
        // Each tip has its own key.
        QVERIFY(!CoachTipSettings::wasShown(view, CoachTip::quickAccess));
    }

    void texts()
    {
        QCOMPARE(CoachTipSettings::shownKey(CoachTip::quickAccess), QStringLiteral("coachTipShown.quickAccess"));
        QCOMPARE(CoachTipSettings::shownKey(CoachTip::captureBar), QStringLiteral("coachTipShown.captureBar"));
        QCOMPARE(CoachTipSettings::title(CoachTip::captureBar, QStringLiteral("Ctrl+Alt+Super+1")),
            QStringLiteral("Press Ctrl+Alt+Super+1 to bring this back"));
        QCOMPARE(CoachTipSettings::title(CoachTip::quickAccess, QString()), QStringLiteral("Your capture is copied"));
        QCOMPARE(
            CoachTipSettings::message(CoachTip::captureBar), QStringLiteral("Pick a mode, or press Esc to close."));
    }
};

QTEST_GUILESS_MAIN(CoachTipLayoutTest)
#include "tst_coachtiplayout.moc"
