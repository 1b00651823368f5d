/*
 * Checks that coach tips appear once per profile, one at a time, and that their callout is placed
 * and shaped to point at its target. A Run bundles a preferences file, shortcuts, a hand-driven
 * clock and the tips built on them; a second Run on the same file plays the part of a restarted
 * program. Tests call showOnce() with a target rectangle and then look at current(), the callout's
 * panel and the stored preference. cleanup() deletes the file and checks that no panel is left, so
 * one test's tips do not count as shown in the next.
 */
#include "Framewright/Capture/CoachTipCallout.h"
#include "Framewright/Capture/CoachTipView.h"
#include "Framewright/Capture/CoachTips.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/HUDPushButton.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "ManualClock.h"
#include "Platform/Capture/CapturePlatform.h"
#include "ShortcutFakes.h"
#include "Support/IsolatedEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// One profile and one run of the program's tips; a second run reads the same file afresh.
struct Run
{
    explicit Run(const QString &file) : preferences(file) { }

    PreferencesStore preferences;
    ShortcutStore shortcuts { preferences, noSystemShortcuts() };
    ManualClock clock;
    // Built from the members above, so it has to stay last: members are constructed in order of
    // declaration and destroyed in reverse.
    CoachTips tips { { preferences, shortcuts, clock, CapturePlatform::session() } };
};

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A target like the capture bar: low on the screen, in the middle.
QRectF lowTarget()
{
    // The target is 600 wide around the screen's centre. It starts 90 above the bottom and is 52
    // high, which leaves about 38 beneath it, too little for a callout.
    const QRect screen = available();
    return QRectF(screen.center().x() - 300, screen.bottom() - 90, 600, 52);
}

} // namespace

class CoachTipsTest : public QObject
{
    Q_OBJECT

private:
    IsolatedEnvironment m_env;
    QString file() const { return m_env.configHome() + QStringLiteral("/preferences.json"); }

private Q_SLOTS:
    void cleanup()
    {
        // Forgets which tips were shown, as the file has the same path in every test.
        QFile::remove(file());
        // Objects given to deleteLater() are destroyed when this event is delivered. It is sent by
        // hand so that closed panels are gone before the count below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(HUDPanel::livePanels().size(), 0);
    }

    void aTipShowsOnceInARunAndAcrossRuns()
    {
        {
            Run run(file());
            QVERIFY(run.tips.showOnce(CoachTip::captureBar, lowTarget()));
            QCOMPARE(run.tips.current(), std::optional<CoachTip>(CoachTip::captureBar));
            QVERIFY(run.tips.callout()->panel()->isVisible());
            // Counted as shown before anything else happens.
            QCOMPARE(run.preferences.persistentValue(QStringLiteral("coachTipShown.captureBar")), QVariant(true));
            run.tips.dismiss(CoachTip::captureBar);
            QVERIFY(!run.tips.current());
            // Dismissing a tip does not make it available again, even within the same run.
            QVERIFY(!run.tips.showOnce(CoachTip::captureBar, lowTarget()));
            QVERIFY(!run.tips.current());
        }
        // The first run has been destroyed by now, so this one can know of the shown tip only
        // through the file.
        Run next(file());
        QVERIFY(!next.tips.showOnce(CoachTip::captureBar, lowTarget()));
        // The other tip has its own key.
        QVERIFY(next.tips.showOnce(CoachTip::quickAccess, lowTarget()));
    }

    void onlyOneCalloutAtATime()
    {
        Run run(file());
        QVERIFY(run.tips.showOnce(CoachTip::captureBar, lowTarget()));
        // A QPointer, because replacing the tip may delete its panel. The check further down
        // accepts a panel that is either gone or hidden.
        const QPointer<HUDPanel> bar = run.tips.callout()->panel();
        QSignalSpy dismissed(&run.tips, &CoachTips::dismissed);
        QVERIFY(run.tips.showOnce(CoachTip::quickAccess, QRectF(available().right() - 300, 300, 280, 200)));
        QCOMPARE(run.tips.current(), std::optional<CoachTip>(CoachTip::quickAccess));
        // Showing the second tip dismisses the first, and the signal names the tip that went, not
        // the one that came.
        QCOMPARE(dismissed.size(), 1);
        QCOMPARE(dismissed.first().first().value<CoachTip>(), CoachTip::captureBar);
        QVERIFY(!bar || !bar->isVisible());
        // The owner of the replaced tip dismissing it later leaves the current one alone.
        run.tips.dismiss(CoachTip::captureBar);
        QCOMPARE(run.tips.current(), std::optional<CoachTip>(CoachTip::quickAccess));
        QCOMPARE(dismissed.size(), 1);
    }

    void gotItCloses()
    {
        Run run(file());
        QVERIFY(run.tips.showOnce(CoachTip::captureBar, lowTarget()));
        CoachTipCallout *callout = run.tips.callout();
        QTest::mouseClick(callout->view()->gotItButton(), Qt::LeftButton);
        QVERIFY(!run.tips.current());
        // The timer went with it.
        QCOMPARE(run.clock.pendingCount(), 0);
    }

    void closesItselfAfterTwelveSeconds()
    {
        Run run(file());
        QVERIFY(run.tips.showOnce(CoachTip::captureBar, lowTarget()));
        // 11.9 s and then 0.2 s more make 12.1 s, so the two steps lie on either side of the
        // limit. The manual clock makes this immediate.
        run.clock.advance(11.9);
        QCOMPARE(run.tips.current(), std::optional<CoachTip>(CoachTip::captureBar));
        run.clock.advance(0.2);
        QVERIFY(!run.tips.current());
    }

    void theTitleNamesTheAllInOneShortcut()
    {
        Run run(file());
        const std::optional<Shortcut> allInOne = run.shortcuts.shortcut(CaptureAction::allInOne);
        // Checked before allInOne is dereferenced for the expected title.
        QVERIFY(allInOne);
        QVERIFY(run.tips.showOnce(CoachTip::captureBar, lowTarget()));
        const auto *title = run.tips.callout()->view()->findChild<QLabel *>(QStringLiteral("title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Press %1 to bring this back").arg(allInOne->description()));
    }

    void standsAboveALowTargetAndBelowAHighOne_data()
    {
        QTest::addColumn<bool>("low");
        QTest::newRow("low target") << true;
        QTest::newRow("high target") << false;
    }

    void standsAboveALowTargetAndBelowAHighOne()
    {
        QFETCH(bool, low);
        Run run(file());
        // The high target begins 2 points below the top of the available area, so there is no room
        // above it and the callout has to go underneath.
        const QRectF target = low ? lowTarget() : QRectF(available().center().x() - 50, available().top() + 2, 100, 30);
        QVERIFY(run.tips.showOnce(CoachTip::captureBar, target));
        const HUDPanel *panel = run.tips.callout()->panel();
        const CoachTipView *view = run.tips.callout()->view();
        // A callout above its target points down, and one below it points up.
        QCOMPARE(view->pointsDown(), low);
        // Half of the card's width of 280: both targets are centred on the screen, so the callout
        // need not shift sideways to fit.
        QCOMPARE(view->notchX(), 140.0);
        // The pointer's tip stands 4 points off the target's edge; the panel's clear margin is 12.
        const QRect frame = panel->geometry();
        // QRect::bottom() is one less than the true edge, hence the + 1. With a target top of 900,
        // the frame's edge is at 908: taking off the margin of 12 gives 896, which is 4 above the
        // target.
        if (low)
            QCOMPARE(frame.bottom() + 1 - 12, qRound(target.top()) - 4);
        else
            QCOMPARE(frame.top() + 12, qRound(target.bottom()) + 4);
        // The clear margin of 12 and the notch at 140 put the pointer 152 from the frame's left,
        // right at the target's centre. The frame's width is the card's 280 with that margin on
        // both sides, 304.
        QCOMPARE(frame.left() + 12 + 140, qRound(target.center().x()));
        QCOMPARE(frame.width(), 280 + 24);
    }

    void theShapeCarriesThePointerOnTheGivenSide()
    {
        const QRectF card(0, 0, 280, 100);
        // The last 7 points on the pointer's side hold the pointer alone.
        const QPainterPath down = CoachTipShape::path(card, 40, true);
        // With a height of 100 the pointer's strip runs from 93 to 100. At y = 98 the shape
        // therefore covers x = 40, where the pointer is, but not x = 60 beside it; at y = 2, on
        // the far side, the card itself covers x = 60.
        QVERIFY(down.contains(QPointF(40, 98)));
        QVERIFY(!down.contains(QPointF(60, 98)));
        QVERIFY(down.contains(QPointF(60, 2)));
        // The same points mirrored: the strip is now at the top, from 0 to 7.
        const QPainterPath up = CoachTipShape::path(card, 40, false);
        QVERIFY(up.contains(QPointF(40, 2)));
        QVERIFY(!up.contains(QPointF(60, 2)));
        QVERIFY(up.contains(QPointF(60, 98)));
    }
};

QTEST_MAIN(CoachTipsTest)
#include "tst_coachtips.moc"
