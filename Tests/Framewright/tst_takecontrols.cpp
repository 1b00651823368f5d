/*
 * Checks the controls shown during a recording, first geometry and timing as plain calculations,
 * then the widgets that use them. The widgets are driven through their own calls or through a
 * model, and the results are read back from labels, regions and size hints. Time is passed in or
 * read through a callback, so fading and expiry need no real waiting; the repaint and unfolding
 * checks do run the event loop, because painting and layout happen there. Each slot builds its own
 * objects, so none relies on another having run.
 */
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Recording/ClickOverlay.h"
#include "Framewright/Recording/ClickRingStyle.h"
#include "Framewright/Recording/DrawingToolRow.h"
#include "Framewright/Recording/KeyStrip.h"
#include "Framewright/Recording/KeystrokeOverlay.h"
#include "Framewright/Recording/RecordingPillModel.h"
#include "Framewright/RecordingHUD/PillPlacement.h"
#include "Framewright/RecordingHUD/RecordingPill.h"
#include "Framewright/RecordingHUD/RecordingTrayIcon.h"
#include "FramewrightCore/Keys/KeyCode.h"

#include <QLabel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(PillPlacement::Placement)

namespace {

// Gathers the regions a widget is asked to repaint.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }

    QRegion region;

    // Hands over what has gathered and leaves the region empty, so each check sees just the paints
    // since the previous take().
    QRegion take() { return std::exchange(region, QRegion()); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type check makes the cast below valid. One change may arrive as several paint
        // events, so their regions are united rather than replaced.
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        // False lets the event travel on to the widget, which must still draw itself.
        return false;
    }
};

} // namespace

// The pieces a take shows: where the pill goes and how it refits, the click rings' timing, the key
// strip's place and expiry, the pill's buttons and the tray icon's texts.
class TakeControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The order of choice is below the area, above it, on another screen, then inside the area.
    // The gap to the area is 16: one that ends at 500 puts the pill at 516.
    void pillPlacement_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("unfolded");
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<PillPlacement::Placement>("expected");
        const QList<QRect> none;
        // Screen 0..1920 × 0..1080; a pill 400 × 48 that unfolds to 96.
        QTest::newRow("below the area") << QRect(600, 200, 400, 300) << QSize(400, 48) << 96 << none
                                        << PillPlacement::Placement { QPoint(600, 516), false };
        // Below, 1050 + 16 + 96 passes 1080, so the pill goes above. Its folded height sets the
        // place there: 800 - 16 - 48 = 736.
        QTest::newRow("near the bottom: above") << QRect(600, 800, 400, 250) << QSize(400, 48) << 96 << none
                                                << PillPlacement::Placement { QPoint(600, 736), false };
        // Room for the folded pill below but not for the unfolded one.
        QTest::newRow("unfolded height decides") << QRect(600, 200, 400, 800) << QSize(400, 48) << 96 << none
                                                 << PillPlacement::Placement { QPoint(600, 136), false };
        // Centred under the area the pill would start at 50 - 200 = -150; it is held 8 from the
        // edge instead.
        QTest::newRow("kept inside the left edge") << QRect(0, 100, 100, 100) << QSize(400, 48) << 0 << none
                                                   << PillPlacement::Placement { QPoint(8, 216), false };
        QTest::newRow("kept inside the right edge") << QRect(1850, 100, 70, 100) << QSize(400, 48) << 0 << none
                                                    << PillPlacement::Placement { QPoint(1512, 216), false };
        // The area fills its screen, so the pill is centred on the other one: 1920 + (1280 - 400)
        // / 2 = 2360. Its top leaves room for the unfolded height and a margin of 8: 1024 - 96 - 8
        // = 920.
        QTest::newRow("no room: another screen")
            << QRect(0, 0, 1920, 1080) << QSize(400, 48) << 96 << QList<QRect> { QRect(1920, 0, 1280, 1024) }
            << PillPlacement::Placement { QPoint(2360, 920), false };
        // A screen 300 wide cannot hold a pill of 400, so the pill goes into the area and inside
        // is set. It keeps 24 free beneath its folded height: 1080 - 24 - 48 = 1008.
        QTest::newRow("no room and a too small screen: inside")
            << QRect(0, 0, 1920, 1080) << QSize(400, 48) << 96 << QList<QRect> { QRect(1920, 0, 300, 80) }
            << PillPlacement::Placement { QPoint(760, 1008), true };
        // The 20 pixels above and below the area are too few for the pill. The 24 count from the
        // area's lower edge, not the screen's: 1060 - 24 - 48 = 988.
        QTest::newRow("no room, no other screen: inside") << QRect(0, 20, 1920, 1040) << QSize(400, 48) << 0 << none
                                                          << PillPlacement::Placement { QPoint(760, 988), true };
    }

    void pillPlacement()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(int, unfolded);
        QFETCH(QList<QRect>, others);
        QFETCH(PillPlacement::Placement, expected);
        const PillPlacement::Placement placed
            = PillPlacement::position(area, size, unfolded, QRect(0, 0, 1920, 1080), others);
        QCOMPARE(placed.origin, expected.origin);
        QCOMPARE(placed.inside, expected.inside);
    }

    // The new size is centred on the anchor's middle, and the side of the area the anchor lies on
    // decides which horizontal edge stays put. Growing from 400 to 500 around a middle of 800
    // moves the left edge from 600 to 550.
    void pillRefit_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        // The area is (600, 200, 400, 300): its lower edge at 500.
        QTest::newRow("below keeps its top") << QRect(600, 516, 400, 48) << QSize(500, 96) << QRect(550, 516, 500, 96);
        // The lower edge stays at 136 + 48 = 184, so the taller pill starts at 184 - 96 = 88 and
        // does not grow into the area.
        QTest::newRow("above keeps its bottom")
            << QRect(600, 136, 400, 48) << QSize(500, 96) << QRect(550, 88, 500, 96);
        QTest::newRow("folding back below") << QRect(550, 516, 500, 96) << QSize(400, 48) << QRect(600, 516, 400, 48);
        QTest::newRow("dragged pill centres on its place")
            << QRect(1200, 700, 400, 48) << QSize(500, 96) << QRect(1150, 700, 500, 96);
        // Centring asks for x 1450 and the anchor for y 1020; the limits are 1920 - 500 - 8 = 1412
        // and 1080 - 96 - 8 = 976.
        QTest::newRow("stays 8 inside the screen")
            << QRect(1500, 1020, 400, 48) << QSize(500, 96) << QRect(1412, 976, 500, 96);
        // Keeping the bottom at 58 would put the top at 58 - 96 = -38, so the margin of 8 wins and
        // the bottom moves down.
        QTest::newRow("growing up past the top") << QRect(600, 10, 400, 48) << QSize(500, 96) << QRect(550, 8, 500, 96);
    }

    void pillRefit()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        QCOMPARE(PillPlacement::refit(anchor, size, QRect(600, 200, 400, 300), QRect(0, 0, 1920, 1080)), expected);
    }

    void ringTimings_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<double>("hold");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("grows");
        // Reduced motion drops the growth and shortens an animated ring from 0.5 to 0.45 s. A
        // still ring has the same timing with or without it.
        QTest::newRow("animated") << true << false << 0.15 << 0.5 << true;
        QTest::newRow("animated, reduced motion") << true << true << 0.15 << 0.45 << false;
        QTest::newRow("still") << false << false << 0.3 << 0.45 << false;
        QTest::newRow("still, reduced motion") << false << true << 0.3 << 0.45 << false;
    }

    void ringTimings()
    {
        QFETCH(bool, animated);
        QFETCH(bool, reduceMotion);
        QFETCH(double, hold);
        QFETCH(double, total);
        QFETCH(bool, grows);
        RecordingSettings settings;
        settings.animateClicks = animated;
        const ClickRingStyle style(settings);
        const ClickRingStyle::Timing timing = style.timing(reduceMotion);
        QCOMPARE(timing.hold, hold);
        QCOMPARE(timing.total, total);
        QCOMPARE(timing.grows, grows);
        // Full opacity through the hold, fading after it, gone at the end.
        QCOMPARE(style.frame(hold * 0.99, timing)->opacity, 1.0);
        // Half of the fade leaves half the opacity: a ring held until 0.15 and gone at 0.5 is
        // sampled at 0.325.
        const double halfway = hold + (total - hold) / 2;
        QVERIFY(qAbs(style.frame(halfway, timing)->opacity - 0.5) < 1e-9);
        // The end itself has no frame, so a result must be tested before it is read; the final
        // scale below is sampled just short of the end.
        QVERIFY(!style.frame(total, timing));
        QCOMPARE(style.frame(0, timing)->scale, grows ? 0.55 : 1.0);
        if (grows)
            QVERIFY(qAbs(style.frame(total * 0.999, timing)->scale - 1.15) < 1e-3);
    }

    void ringLook_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("lineWidth");
        // Sizes are held between 24 and 64, and the line is a twelfth of the diameter in these
        // rows: 24 / 12 = 2.
        QTest::newRow("smallest") << 24.0 << 24.0 << 2.0;
        QTest::newRow("largest") << 64.0 << 64.0 << 64.0 / 12;
        QTest::newRow("too large a stored size") << 200.0 << 64.0 << 64.0 / 12;
        QTest::newRow("too small a stored size") << 4.0 << 24.0 << 2.0;
    }

    void ringLook()
    {
        QFETCH(double, size);
        QFETCH(double, diameter);
        QFETCH(double, lineWidth);
        RecordingSettings settings;
        settings.clickSize = size;
        settings.clickColor = ClickColor::blue;
        const ClickRingStyle style(settings);
        QCOMPARE(style.diameter, diameter);
        QCOMPARE(style.lineWidth(), lineWidth);
        QCOMPARE(style.color, QColor::fromRgbF(0.122f, 0.435f, 0.898f));
    }

    // Each ring lives its own time; quick presses overlap.
    void clickRingsComeAndGo()
    {
        RecordingSettings settings;
        ClickRingsView view(ClickRingStyle(settings), QSize(200, 100));
        view.addRing(QPointF(50, 50), 0);
        QVERIFY(!view.paintedRegion().isEmpty());
        QVERIFY(!view.paintedRegion().contains(QPoint(50, 50))); // an outline ring is hollow
        view.addRing(QPointF(150, 50), 0.3);
        // The time is absolute and each ring's age counts from its own start: at 0.4 the ages are
        // 0.4 and 0.1.
        QVERIFY(view.advance(0.4));
        QCOMPARE(view.ringCount(), 2);
        QVERIFY(view.advance(0.6));
        QCOMPARE(view.ringCount(), 1);
        // False says that no ring is left: the second began at 0.3, so it is 0.5 s old here and
        // gone.
        QVERIFY(!view.advance(0.8));
        QVERIFY(view.paintedRegion().isEmpty());
    }

    // The views cover the whole recorded area, so a ring's frame or a change of caps must repaint only
    // around what changed (a whole area sixty times a second is millions of pixels to clear and send),
    // yet all of it: the place a ring or a strip left is cleared too.
    void overlaysRepaintOnlyWhatChanged()
    {
        RecordingSettings settings;
        const QSize area(1920, 1080);
        ClickRingsView rings(ClickRingStyle(settings), area);
        KeyStripView strip(settings, area);
        PaintRecorder ringPaints(&rings);
        PaintRecorder stripPaints(&strip);
        for (QWidget *view : { static_cast<QWidget *>(&rings), static_cast<QWidget *>(&strip) }) {
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        // QRect::contains, unlike the QRegion one, asks for the whole inner rectangle. The 8
        // pixels bound how far a repaint may spill over.
        const auto near = [](const QRegion &painted, const QRect &around) {
            return around.adjusted(-8, -8, 8, 8).contains(painted.boundingRect());
        };
        // QRegion::contains only asks for an overlap.
        const auto covers
            = [](const QRegion &painted, const QRect &rect) { return QRegion(rect).subtracted(painted).isEmpty(); };

        // Showing the window painted it whole; dropping that region keeps it out of the checks
        // that follow.
        ringPaints.take();
        rings.addRing(QPointF(500, 400), 0);
        const QRegion ring = rings.paintedRegion();
        // Paint events arrive through the event loop, which QTRY_VERIFY keeps running until one is
        // recorded or the wait times out.
        QTRY_VERIFY(!ringPaints.region.isEmpty());
        QVERIFY(covers(ringPaints.take(), ring.boundingRect()));
        QVERIFY(rings.advance(0.3));
        const QRegion grown = rings.paintedRegion();
        QTRY_VERIFY(!ringPaints.region.isEmpty());
        const QRegion frame = ringPaints.take();
        // One frame must cover both the old ring and the new one, or parts of the earlier outline
        // could stay on screen.
        QVERIFY(covers(frame, ring.boundingRect()) && covers(frame, grown.boundingRect()));
        QVERIFY(near(frame, grown.boundingRect()));
        // No ring is left at 0.6, yet a repaint must still come; the wait below fails if the view
        // ends without one.
        QVERIFY(!rings.advance(0.6));
        QTRY_VERIFY(!ringPaints.region.isEmpty());
        QVERIFY(covers(ringPaints.take(), grown.boundingRect()));

        stripPaints.take();
        strip.setCaps({ QStringLiteral("Ctrl"), QStringLiteral("K") });
        const QRect caps = strip.stripRect();
        QTRY_VERIFY(!stripPaints.region.isEmpty());
        const QRegion shown = stripPaints.take();
        QVERIFY(covers(shown, caps) && near(shown, caps));
        strip.setCaps({});
        QTRY_VERIFY(!stripPaints.region.isEmpty());
        QVERIFY(covers(stripPaints.take(), caps));
    }

    void keyStripPlace_data()
    {
        QTest::addColumn<KeystrokePosition>("position");
        QTest::addColumn<QPoint>("origin");
        // A strip of 100 × 50 in an area of 400 × 300.
        QTest::newRow("top left") << KeystrokePosition::topLeft << QPoint(24, 24);
        // The centre is (400 - 100) / 2 = 150. The margin is 24 on every side, so right is 400 -
        // 100 - 24 = 276 and bottom is 300 - 50 - 24 = 226.
        QTest::newRow("top centre") << KeystrokePosition::topCentre << QPoint(150, 24);
        QTest::newRow("top right") << KeystrokePosition::topRight << QPoint(276, 24);
        QTest::newRow("bottom left") << KeystrokePosition::bottomLeft << QPoint(24, 226);
        QTest::newRow("bottom centre") << KeystrokePosition::bottomCentre << QPoint(150, 226);
        QTest::newRow("bottom right") << KeystrokePosition::bottomRight << QPoint(276, 226);
    }

    void keyStripPlace()
    {
        QFETCH(KeystrokePosition, position);
        QFETCH(QPoint, origin);
        QCOMPARE(KeyStrip::place(QSize(100, 50), QSize(400, 300), position), QRect(origin, QSize(100, 50)));
    }

    void keyStripSizes()
    {
        QCOMPARE(KeyStrip::capHeight(0), 32.0);
        QCOMPARE(KeyStrip::capHeight(1), 56.0);
        RecordingSettings settings;
        settings.keystrokeSize = 0;
        // Without the glass the strip is as large as its caps; with it the same single cap comes
        // out 12 larger each way, 44 instead of 32.
        settings.keystrokeGlass = false;
        QVERIFY(KeyStrip::size({}, settings).isEmpty());
        // One short cap is square; a second adds its width and the gap.
        QCOMPARE(KeyStrip::size({ QStringLiteral("K") }, settings), QSize(32, 32));
        QCOMPARE(KeyStrip::size({ QStringLiteral("K"), QStringLiteral("J") }, settings).width(), 32 + 32 + 6);
        settings.keystrokeGlass = true;
        QCOMPARE(KeyStrip::size({ QStringLiteral("K") }, settings), QSize(44, 44));
    }

    // The caps of a shortcut show, plain letters (shortcuts only) and repeats do not, drawing mutes
    // every key, and the caps clear 1.2 s after the last key on the overlay's clock.
    void keystrokeExpiry()
    {
        RecordingSettings settings;
        settings.keystrokeKeys = KeystrokeKeys::shortcutsOnly;
        double now = 10;
        bool drawing = false;
        // The overlay asks the callback for the time, so assigning now moves its clock. Both now
        // and drawing are captured by reference and declared earlier, so they outlive the overlay.
        KeystrokeOverlay overlay(QRect(0, 0, 400, 300), settings, [&] { return now; });
        overlay.isMuted = [&] { return drawing; };
        const KeyStroke letter { quint16(KeyCode::a), QStringLiteral("a"), {} };
        const KeyStroke shortcut { quint16(KeyCode::k), QStringLiteral("k"), Modifier::ctrl };

        overlay.handle(letter, false);
        QVERIFY(overlay.caps().isEmpty());
        overlay.handle(shortcut, false);
        QCOMPARE(overlay.caps(), (QStringList { QStringLiteral("Ctrl"), QStringLiteral("K") }));
        // One second after the key at 10 is still within the limit; 11.3 is 1.3 s after it and
        // past the limit.
        now = 11;
        overlay.expire();
        QCOMPARE(overlay.caps().size(), 2);
        now = 11.3;
        overlay.expire();
        QVERIFY(overlay.caps().isEmpty());

        overlay.handle(shortcut, true);
        QVERIFY(overlay.caps().isEmpty());
        drawing = true;
        overlay.handle(shortcut, false);
        QVERIFY(overlay.caps().isEmpty());

        // The program's own hot keys are its own: the key that stops the take is never drawn.
        drawing = false;
        // With these modifiers the stroke counts as a shortcut and drawing is off, so isHotKey
        // alone must keep it from showing.
        const KeyStroke stop { quint16(KeyCode::digit5), QStringLiteral("5"),
            Modifier::ctrl | Modifier::alt | Modifier::super };
        overlay.isHotKey = [&](const KeyStroke &stroke) { return stroke == stop; };
        overlay.handle(stop, false);
        QVERIFY(overlay.caps().isEmpty());
        overlay.handle(shortcut, false);
        QCOMPARE(overlay.caps().size(), 2);
    }

    void pillShowsTheModel()
    {
        RecordingPillModel model;
        RecordingPill pill(model, nullptr);
        QVERIFY(!pill.stopButton()->isEnabled());
        QCOMPARE(pill.clockLabel()->text(), QStringLiteral("0:00"));
        QCOMPARE(pill.clearButton()->isEnabled(), false);
        QCOMPARE(pill.drawButton()->toolTip(), QStringLiteral("Draw on screen"));
        model.setEnabled(true);
        model.setSeconds(65);
        model.setPaused(true);
        QVERIFY(pill.stopButton()->isEnabled());
        QCOMPARE(pill.clockLabel()->text(), QStringLiteral("1:05"));
        QCOMPARE(pill.pauseButton()->text(), QStringLiteral("Resume"));
        QCOMPARE(pill.pauseButton()->toolTip(), QStringLiteral("Resume recording"));
        QVERIFY(pill.dot()->isPaused());
        // Until the first frame is in the movie, the dot claims no recording.
        QVERIFY(!pill.dot()->isStarting());
        model.setStarting(true);
        QVERIFY(pill.dot()->isStarting());
        model.setStarting(false);
        QVERIFY(!pill.dot()->isStarting());
        model.setDrawing(true);
        QCOMPARE(pill.drawButton()->toolTip(), QStringLiteral("Stop drawing (Esc)"));
        QVERIFY(pill.drawButton()->isOn());
        model.setShowsDraw(false);
        // isHidden() reads the button's own state, which works although the pill is never shown;
        // isVisible() would be false either way.
        QVERIFY(pill.drawButton()->isHidden());

        // Presses only report; the model's state comes from the take.
        QSignalSpy stop(&model, &RecordingPillModel::stopPressed);
        QSignalSpy pause(&model, &RecordingPillModel::pausePressed);
        pill.stopButton()->click();
        pill.pauseButton()->click();
        QCOMPARE(stop.size(), 1);
        QCOMPARE(pause.size(), 1);
        // The model was paused before the click, so a button that toggled it by itself would leave
        // it running here.
        QVERIFY(model.isPaused());
    }

    // Drawing unfolds the tools under the controls, exactly as tall as the placement expects, with
    // Stop at the trailing edge; ending it folds them away, and the tools follow the controls' enablement.
    void pillUnfoldsTheToolsWhileDrawing()
    {
        RecordingPillModel model;
        model.setEnabled(true);
        RecordingPill pill(model, nullptr);
        pill.setAttribute(Qt::WA_DontShowOnScreen);
        pill.show();
        const QSize folded = pill.sizeHint();
        // The row may not exist before drawing first starts, so a null pointer passes too.
        QVERIFY(!pill.toolRow() || !pill.toolRow()->isVisibleTo(&pill));
        model.setDrawing(true);
        QVERIFY(pill.toolRow());
        QVERIFY(pill.toolRow()->isVisibleTo(&pill));
        QCOMPARE(pill.sizeHint().height(), folded.height() + RecordingPill::toolsHeight);
        // Positions are valid once the layout has run, so the pill takes its new size and pending
        // events are handled before any are read.
        pill.resize(pill.sizeHint());
        QCoreApplication::processEvents();
        // The row's left edge is mapped to the pill's coordinates. Stop's right edge must reach
        // past a point 60 pixels short of the row's right end.
        QVERIFY(pill.stopButton()->geometry().right()
            > pill.toolRow()->mapTo(&pill, QPoint(0, 0)).x() + pill.toolRow()->width() - 60);
        QVERIFY(pill.toolRow()->isEnabled());
        model.setEnabled(false);
        QVERIFY(!pill.toolRow()->isEnabled());
        model.setDrawing(false);
        QVERIFY(!pill.toolRow()->isVisibleTo(&pill));
        QCOMPARE(pill.sizeHint(), folded);
    }

    void trayIconTexts()
    {
        QCOMPARE(RecordingTrayIcon::toolTip(QString()), QStringLiteral("Stop Recording"));
        QCOMPARE(RecordingTrayIcon::toolTip(QStringLiteral("1:05")), QStringLiteral("Stop Recording (1:05)"));
        const QImage icon = RecordingTrayIcon::stopImage(22);
        QCOMPARE(icon.size(), QSize(22, 22));
        // White stop square in the middle of a red plate.
        QCOMPARE(icon.pixelColor(11, 11), QColor(Qt::white));
        // This point lies left of the square, on the plate; the bounds accept a range of reds
        // rather than one shade.
        QVERIFY(icon.pixelColor(4, 11).red() > 200 && icon.pixelColor(4, 11).green() < 120);
        // Without a tray, nothing happens and nothing breaks.
        RecordingTrayIcon none(nullptr, true);
        none.show(QStringLiteral("0:01"));
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates when the test is built with Qt Widgets.
QTEST_MAIN(TakeControlsTest)
#include "tst_takecontrols.moc"
