/*
 * Tests the scrolling capture from its placement arithmetic up to whole sessions, with a synthetic
 * page in place of the screen. `FakePage` serves as grabs, screens and input at once, so a wheel
 * step or a hand step changes the offset that the next grab renders. Session tests start a
 * session, begin the capture loop, then poll the controller and its model, because frames are
 * stitched across turns of the event loop. Stitched images are compared with the rows the
 * synthetic scene should have produced. The panel and the tips window are tested directly, without
 * a capture session.
 */
#include "Framewright/Design/HUDPushButton.h"
#include "Framewright/Scrolling/ScrollingCapture.h"
#include "Framewright/Scrolling/ScrollingGeometry.h"
#include "Framewright/Scrolling/ScrollingHUD.h"
#include "Framewright/Scrolling/ScrollingHUDModel.h"
#include "Framewright/Scrolling/ScrollingTips.h"
#include "FramewrightCore/Concurrency/LaterTurn.h"
#include "Support/SyntheticScrollPage.h"

#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// These texts are compared whole with the model's status, so a change of wording in the controller
// has to be repeated here.
const QString stallText = QStringLiteral("No more movement detected. Click Done, or continue scrolling manually.");
const QString hintText = QStringLiteral("Auto Scroll needs Accessibility access. Manual scrolling still works.");

// A page behind a region: every grab shows the page at the present offset; the hand (`handStep`) or
// the wheel (`pixelsPerNotch`) moves it.
class FakePage : public ScrollingGrabs, public ScrollingScreens, public ScrollingInput
{
public:
    // `page` stands before `scene` because members are initialised in declaration order and the
    // initialiser of `scene` reads `page`. A test that wants another page has to assign both,
    // `page` first.
    SyntheticScroll::Page page { 240, 1400, 7 };
    SyntheticScroll::Scene scene { page, SyntheticScroll::Viewport { 180, 20, 16, {} }, 11 };
    // The shared state of the fake: `capture` renders at this offset, while hand steps, wheel
    // steps, jumps and the tests themselves change it. Hand and wheel steps are capped at the
    // scene's maximum offset; a jump or a direct assignment is not.
    int offset = 0;
    int handStep = 0; // rows the page moves after each grab, as a user scrolling by hand
    int pixelsPerNotch = 40;
    bool canPost = true;
    int accessibilityWindows = 0;
    int largestStep = 0; // rows of the largest wheel step
    int grabs = 0;
    std::optional<int> jumpAtGrab; // that grab (1-based) jumps to `jumpTo` first
    int jumpTo = 0;
    // Stays in force for every grab until a test resets it, so a retry succeeds only after
    // `failure.reset()`.
    std::optional<CaptureError> failure;
    std::shared_ptr<QPromise<CaptureResult<QImage>>> held; // answered by the test when set
    bool holdNext = false;

    // The checks run in a fixed order: a held grab comes before a failure, and a failure before a
    // jump. Each call counts in `grabs`, whichever way it ends. Apart from a held grab, the future
    // is already finished when it is returned.
    QFuture<CaptureResult<QImage>> capture(const CaptureRegion &, const QSet<quint32> &) override
    {
        ++grabs;
        if (holdNext) {
            // Cleared at once, so just this one grab is held and later ones are answered normally.
            // The promise is shared because a `QPromise` destroyed before it finishes cancels its
            // future.
            holdNext = false;
            held = std::make_shared<QPromise<CaptureResult<QImage>>>();
            held->start();
            return held->future();
        }
        if (failure)
            return QtFuture::makeReadyFuture(CaptureResult<QImage>(*failure));
        // `grabs` has been raised already, so the number is 1-based and the jump shows in this
        // very frame. To move the page for the next grab, a test sets `grabs + 1`.
        if (jumpAtGrab && grabs == *jumpAtGrab)
            offset = jumpTo;
        // The frame is taken before the hand moves the page. With a `handStep` of 23, grabs 1 to 3
        // show offset 0, the third then moves the page, and grab 4 shows offset 23.
        const QImage frame = scene.frame(offset, 0);
        // The page stands still while the first frame settles, then the hand scrolls.
        if (grabs > 2)
            offset = std::min(offset + handStep, scene.maximumOffset());
        return QtFuture::makeReadyFuture(CaptureResult<QImage>(frame));
    }
    // The region's own rectangle is the area, so tests can reason in the coordinates they pass to
    // `startSession`.
    std::optional<QRectF> area(const CaptureRegion &region) override { return region.rect; }
    std::optional<QRectF> visibleFrame(const CaptureRegion &) override { return std::nullopt; }
    QList<QRectF> otherScreens(const CaptureRegion &) override { return {}; }
    void whenCaughtUp(QObject *context, std::function<void()> work) override { onLaterTurn(context, std::move(work)); }
    bool canPostInput() override { return canPost; }
    bool scrollDown(const CaptureRegion &, int notches) override
    {
        // Records the step that was asked for, even when the end of the page cuts the movement
        // short. Four notches of 10 count as 40 with only 15 rows left.
        largestStep = std::max(largestStep, notches * pixelsPerNotch);
        offset = std::min(offset + notches * pixelsPerNotch, scene.maximumOffset());
        return true;
    }
    QSet<quint32> accessibilityWindowIDs() override { return {}; }

    // Counts the controller's asks for the accessibility permission window.
    void watch(ScrollingCapture &controller)
    {
        // The lambda holds `this` and the connection has no context object, so it lasts as long as
        // the controller. The fake therefore has to outlive the controller, which the tests ensure
        // by declaring it first.
        QObject::connect(&controller, &ScrollingCapture::accessibilityWindowWanted, [this] { ++accessibilityWindows; });
    }

    // Keeps windows off the screen and cuts the waits to 0 and 1 ms, so that sessions of many
    // frames finish within the tests' timeouts.
    static ScrollingCapture::Options options()
    {
        ScrollingCapture::Options options;
        options.showWindows = false;
        options.settleMs = 0;
        options.idleMs = 1;
        return options;
    }
};

} // namespace

class TestScrollingCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot ending in `_data` to fill the table for the slot of the same name,
    // which then runs once per row. The two names have to stay in step.
    void panelPlacement_data();
    void panelPlacement();
    void viewportFraction_data();
    void viewportFraction();
    void previewDelay();
    void wheelNotches_data();
    void wheelNotches();

    void handScrollingStitchesThePage();
    void theFirstFrameWaitsForTheScreenToSettle();
    void autoScrollStopsAtTheEndOfThePage();
    void autoScrollStopsAfter500Steps();
    void doneDuringAutoScrollKeepsEveryStep();
    void autoScrollWithoutInputShowsTheHint();
    void lateResultsOfAnOldSessionAreDropped();
    void cancelEndsWithoutAReport();
    void otherPanelsOverTheRegionStayAwayForTheSession();
    void frameBuffersAreKeptWhileTheAreaIsChosenAndTheSessionRuns();
    void doneWhoseLastFrameFailsKeepsCapturing();
    void captureFailurePausesUntilRetry();
    void panelFollowsTheModel();
    void tipsPageThroughAndStart();
    void tipsEscapeClosesOnce();
    void tipsSelections();
};

// The rows follow the order of preference: right, left, below, another screen, and at last over
// the region. Each row rules out the choices before it, so moving a rectangle can turn it into a
// test of a different branch.
void TestScrollingCapture::panelPlacement_data()
{
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<QList<QRectF>>("others");
    QTest::addColumn<QRectF>("expected");
    const QList<QRectF> none;
    // Visible frame 0,0 1000×800; panel 300×200.
    QTest::newRow("right of the region, level with its top")
        << QRectF(100, 100, 400, 300) << none << QRectF(516, 100, 300, 200);
    // Level with the region the panel would end at 700 + 200 = 900, below the frame's 800, so its
    // top moves up to 800 - 200 = 600.
    QTest::newRow("top kept inside the visible frame")
        << QRectF(100, 700, 400, 90) << none << QRectF(516, 600, 300, 200);
    // On the right the panel would reach 916 + 300 = 1216, past 1000. On the left it starts at 500
    // - 16 - 300 = 184.
    QTest::newRow("left when the right has no room")
        << QRectF(500, 100, 400, 300) << none << QRectF(184, 100, 300, 200);
    // The region's centre is at x = 500, so the panel starts at 500 - 150 = 350, and its top is
    // 400 + 16 = 416.
    QTest::newRow("centred below when neither side has room")
        << QRectF(100, 100, 800, 300) << none << QRectF(350, 416, 300, 200);
    QTest::newRow("below, kept 12 points inside") << QRectF(0, 100, 1000, 300) << none << QRectF(350, 416, 300, 200);
    // Below the region the panel would end at 790 + 16 + 200 = 1006, past 800. It is centred on
    // the other screen instead: 1000 + 400 - 150 = 1250 across and 300 - 100 = 200 down.
    QTest::newRow("another screen before covering the region")
        << QRectF(50, 50, 900, 740) << QList<QRectF> { QRectF(1000, 0, 800, 600) } << QRectF(1250, 200, 300, 200);
    // The same region without another screen: centred across, with its bottom 12 above the
    // frame's, so the top is 800 - 12 - 200 = 588.
    QTest::newRow("covers the region only as the last resort")
        << QRectF(50, 50, 900, 740) << none << QRectF(350, 588, 300, 200);
}

void TestScrollingCapture::panelPlacement()
{
    QFETCH(QRectF, region);
    QFETCH(QList<QRectF>, others);
    QFETCH(QRectF, expected);
    QCOMPARE(ScrollingGeometry::panelFrame(region, QSizeF(300, 200), QRectF(0, 0, 1000, 800), others), expected);
}

void TestScrollingCapture::viewportFraction_data()
{
    QTest::addColumn<qint64>("height");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("minOffset");
    QTest::addColumn<qint64>("frameHeight");
    QTest::addColumn<bool>("some");
    QTest::addColumn<qreal>("start");
    QTest::addColumn<qreal>("end");
    // The values are wrapped in `qint64` because Qt Test requires each value to have exactly the
    // type of its column; a plain `int` would abort the test. An image without height has no band
    // at all, hence `false`, and the two fractions are then not compared.
    QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(0) << qint64(100) << false << 0.0 << 0.0;
    QTest::newRow("first frame") << qint64(100) << qint64(0) << qint64(0) << qint64(100) << true << 0.0 << 1.0;
    // The band is measured from the topmost row: (300 - 0) / 400 = 0.75 to (300 + 100) / 400 = 1.
    QTest::newRow("scrolled down") << qint64(400) << qint64(300) << qint64(0) << qint64(100) << true << 0.75 << 1.0;
    // Offsets are relative to the first frame and turn negative above it. Subtracting `minOffset`
    // gives -100 + 100 = 0 as the start and 100 / 400 = 0.25 as the end.
    QTest::newRow("above the first frame")
        << qint64(400) << qint64(-100) << qint64(-100) << qint64(100) << true << 0.0 << 0.25;
    // The start is 350 / 400 = 0.875, but the end would be 450 / 400 = 1.125 and is held at 1.
    QTest::newRow("end clamped") << qint64(400) << qint64(350) << qint64(0) << qint64(100) << true << 0.875 << 1.0;
}

void TestScrollingCapture::viewportFraction()
{
    QFETCH(qint64, height);
    QFETCH(qint64, offset);
    QFETCH(qint64, minOffset);
    QFETCH(qint64, frameHeight);
    QFETCH(bool, some);
    QFETCH(qreal, start);
    QFETCH(qreal, end);
    const auto band = ScrollingGeometry::viewportFraction(height, offset, minOffset, frameHeight);
    QCOMPARE(band.has_value(), some);
    if (band) {
        QCOMPARE(band->first, start);
        QCOMPARE(band->second, end);
    }
}

// The time already spent counts against a period of 500 ms: 120 leaves 380, and anything longer
// than the period leaves 0, never a negative delay.
void TestScrollingCapture::previewDelay()
{
    QCOMPARE(ScrollingGeometry::previewDelayMs(0), 500);
    QCOMPARE(ScrollingGeometry::previewDelayMs(120), 380);
    QCOMPARE(ScrollingGeometry::previewDelayMs(5000), 0);
}

void TestScrollingCapture::wheelNotches_data()
{
    QTest::addColumn<qint64>("regionHeight");
    QTest::addColumn<std::optional<qreal>>("perNotch");
    QTest::addColumn<int>("expected");
    QTest::newRow("unknown shift: one notch") << qint64(800) << std::optional<qreal>() << 1;
    // A quarter of 800 is 200 rows, which at 20 rows a notch makes 10 notches.
    QTest::newRow("a quarter of the region") << qint64(800) << std::optional<qreal>(20) << 10;
    // Half of the region is 50 rows, and a second notch of 30 would make 60.
    QTest::newRow("never more than half") << qint64(100) << std::optional<qreal>(30) << 1;
    // One notch moves 60 rows, more than the whole region of 40, yet a step of 0 would never move
    // the page. The minimum of one wins over the limit of half.
    QTest::newRow("at least one") << qint64(40) << std::optional<qreal>(60) << 1;
}

void TestScrollingCapture::wheelNotches()
{
    QFETCH(qint64, regionHeight);
    QFETCH(std::optional<qreal>, perNotch);
    QFETCH(int, expected);
    QCOMPARE(ScrollingGeometry::wheelNotches(regionHeight, perNotch), expected);
}

void TestScrollingCapture::handScrollingStitchesThePage()
{
    FakePage fake;
    fake.handStep = 23;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    // Optional, so that "nothing delivered yet" differs from a delivered but null image.
    std::optional<QImage> delivered;
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    // A session is running already, so the second start is refused and the first region stays in
    // use; the height check below would fail with a region of 10 by 10.
    QVERIFY(!controller.startSession(CaptureRegion(1, QRectF(0, 0, 10, 10))));
    controller.setCompletion([&delivered](const QImage &image) { delivered = image; });
    controller.beginCaptureLoop();
    // The target comes from the scene itself: the height of the stitched image over every offset
    // from 0 to the last one. The test waits for it before Done, so the result must hold the whole
    // page.
    const int wanted = fake.scene.expected(0, fake.scene.maximumOffset()).height();
    QTRY_COMPARE_WITH_TIMEOUT(controller.model()->pixelHeight(), wanted, 20000);
    QCOMPARE(controller.model()->status(), QStringLiteral("Scroll slowly. New content is added as it appears."));
    QVERIFY(controller.model()->canFinish());
    controller.doneAction();
    QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 20000);
    // The delivered image is checked against the page over the whole range of offsets; -1 stands
    // for no mismatch.
    QCOMPARE(fake.scene.firstMismatch(*delivered, 0, fake.scene.maximumOffset()), -1);
    QVERIFY(!controller.isActive());
}

void TestScrollingCapture::theFirstFrameWaitsForTheScreenToSettle()
{
    FakePage fake;
    // What the selection overlay left behind, until the page underneath has repainted.
    fake.jumpAtGrab = 2;
    fake.jumpTo = 0;
    // The first grab still shows the overlay's leftovers, then the page's own grabs follow.
    struct FirstGrabStale : ScrollingGrabs
    {
        FakePage &fake;
        int grabs = 0;
        explicit FirstGrabStale(FakePage &page) : fake(page) { }
        QFuture<CaptureResult<QImage>> capture(const CaptureRegion &region, const QSet<quint32> &excluded) override
        {
            if (++grabs == 1)
                return QtFuture::makeReadyFuture(CaptureResult<QImage>(fake.scene.frame(0, 0).mirrored()));
            return fake.capture(region, excluded);
        }
    } stale(fake);
    int &grabs = stale.grabs;
    ScrollingCapture controller(stale, fake, fake, FakePage::options());
    fake.watch(controller);
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    controller.beginCaptureLoop();
    QTRY_VERIFY_WITH_TIMEOUT(controller.session().hasFrames(), 10000);
    // One stale grab and at least two of the page. Fewer would mean that the session took its
    // first frame without seeing the page stand still.
    QVERIFY(grabs >= 3);
    QVERIFY(!controller.model()->headline());
    // `handStep` is 0 here, so only this assignment moves the page. Had the upside-down frame
    // become the start of the image, this view could not line up at 40 and a headline about the
    // lost overlap would be expected.
    fake.offset = 40;
    QTRY_COMPARE_WITH_TIMEOUT(controller.session().viewportOffset(), 40, 10000);
    QVERIFY(!controller.model()->headline());
    controller.cleanup();
}

void TestScrollingCapture::autoScrollStopsAtTheEndOfThePage()
{
    FakePage fake;
    fake.pixelsPerNotch = 10;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    controller.beginCaptureLoop();
    // Nothing to scroll before the first frame.
    controller.autoScrollAction();
    QVERIFY(!controller.isAutoScrolling());
    // Polled, because Auto Scroll becomes available only once the loop has taken in a frame.
    QTRY_VERIFY_WITH_TIMEOUT(controller.model()->canAutoScroll(), 10000);
    controller.autoScrollAction();
    QVERIFY(controller.model()->isAutoScrolling());
    QTRY_COMPARE_WITH_TIMEOUT(controller.model()->status(), stallText, 30000);
    QVERIFY(!controller.isAutoScrolling());
    // The stall text alone could also come from a stop too early, so the page itself has to stand
    // at its last offset.
    QCOMPARE(fake.offset, fake.scene.maximumOffset());
    // Steps grew once the shift of a notch was known, but never past half of the region.
    QVERIFY(fake.largestStep > fake.pixelsPerNotch);
    QVERIFY(fake.largestStep <= 180 / 2);
    std::optional<QImage> delivered;
    controller.setCompletion([&delivered](const QImage &image) { delivered = image; });
    controller.doneAction();
    QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 20000);
    QCOMPARE(fake.scene.firstMismatch(*delivered, 0, fake.scene.maximumOffset()), -1);
}

void TestScrollingCapture::autoScrollStopsAfter500Steps()
{
    FakePage fake;
    // The page must be long enough not to end first, which would give the stall text instead. A
    // quarter of 180 is 45 rows, five notches of 9, so 500 steps cover about 22500 of the 24000
    // rows.
    fake.page = SyntheticScroll::Page(200, 24000, 3);
    fake.scene = SyntheticScroll::Scene(fake.page, SyntheticScroll::Viewport { 180, 0, 0, {} }, 5);
    fake.pixelsPerNotch = 9;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 200, 180))));
    controller.beginCaptureLoop();
    QTRY_VERIFY_WITH_TIMEOUT(controller.model()->canAutoScroll(), 10000);
    controller.autoScrollAction();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isAutoScrolling(), 120000);
    // The count outlives the stop and can still be read afterwards.
    QCOMPARE(controller.autoSteps(), 500);
    QCOMPARE(controller.model()->status(),
        QStringLiteral("Auto Scroll stopped after 500 steps. Continue manually, restart Auto Scroll, or click Done."));
    controller.cleanup();
}

// Wheel steps run ahead of the stitches (a step is taken while the frame before it is stitched):
// Done in the middle must still hand over every row the page showed, in order, once.
void TestScrollingCapture::doneDuringAutoScrollKeepsEveryStep()
{
    FakePage fake;
    fake.page = SyntheticScroll::Page(240, 6000, 7);
    fake.scene = SyntheticScroll::Scene(fake.page, SyntheticScroll::Viewport { 180, 20, 16, {} }, 11);
    fake.pixelsPerNotch = 10;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    controller.beginCaptureLoop();
    QTRY_VERIFY_WITH_TIMEOUT(controller.model()->canAutoScroll(), 10000);
    controller.autoScrollAction();
    // Twelve steps put Done well inside a run, and 6000 rows leave enough page that the run has
    // not ended by itself.
    QTRY_VERIFY_WITH_TIMEOUT(controller.autoSteps() >= 12, 30000);
    QVERIFY(controller.isAutoScrolling());
    std::optional<QImage> delivered;
    controller.setCompletion([&delivered](const QImage &image) { delivered = image; });
    controller.doneAction();
    // Read straight after Done and compared again after delivery: a wheel step sent in between
    // would move the page past the last frame of the image.
    const int stepsAtDone = controller.autoSteps();
    QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 20000);
    QCOMPARE(controller.autoSteps(), stepsAtDone);
    QVERIFY(fake.offset < fake.scene.maximumOffset());
    // The expected image ends where the page stands now, not at its end. The height shows rows
    // lost or added twice, and the comparison of rows shows wrong order.
    QCOMPARE(delivered->height(), fake.scene.expected(0, fake.offset).height());
    QCOMPARE(fake.scene.firstMismatch(*delivered, 0, fake.offset), -1);
}

void TestScrollingCapture::autoScrollWithoutInputShowsTheHint()
{
    FakePage fake;
    fake.canPost = false;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    controller.beginCaptureLoop();
    QTRY_VERIFY_WITH_TIMEOUT(controller.model()->canAutoScroll(), 10000);
    controller.autoScrollAction();
    QVERIFY(!controller.isAutoScrolling());
    // The request for the window comes once and during the call itself, as no event loop runs in
    // between.
    QCOMPARE(fake.accessibilityWindows, 1);
    QCOMPARE(controller.model()->status(), hintText);
    // Later texts keep giving way to the hint while input cannot be posted.
    fake.jumpAtGrab = fake.grabs + 1;
    fake.jumpTo = 60;
    QTRY_VERIFY_WITH_TIMEOUT(controller.session().viewportOffset() == 60, 10000);
    QCOMPARE(controller.model()->status(), hintText);
    controller.cleanup();
}

void TestScrollingCapture::lateResultsOfAnOldSessionAreDropped()
{
    FakePage fake;
    fake.holdNext = true;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    controller.beginCaptureLoop();
    QTRY_VERIFY(fake.held != nullptr);
    // A second owner of the promise, so that the old grab can still be answered after the session
    // that asked for it is over.
    const std::shared_ptr<QPromise<CaptureResult<QImage>>> old = fake.held;
    controller.cleanup();
    // The capture loop is not begun for this session, so it makes no grabs of its own. Any height
    // or frame seen below could come only from the old grab.
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    ScrollingHUDModel *model = controller.model();
    // The old grab answers now, in the new session: nothing of it may show.
    old->addResult(CaptureResult<QImage>(fake.scene.frame(0, 0)));
    old->finish();
    // Gives continuations queued by the old future time to run; checking at once would pass even
    // if they were not dropped.
    QTest::qWait(100);
    QCOMPARE(model->pixelHeight(), 0);
    QVERIFY(!controller.session().hasFrames());
    controller.cleanup();
}

void TestScrollingCapture::frameBuffersAreKeptWhileTheAreaIsChosenAndTheSessionRuns()
{
    FakePage fake;
    // Records each number of buffers asked for, in order: 4 while an area is chosen or a session
    // runs, 1 once they may go.
    QList<int> kept;
    int spares = 0;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    connect(&controller, &ScrollingCapture::frameBuffersWanted, [&kept](int framesHeld) { kept.append(framesHeld); });
    connect(&controller, &ScrollingCapture::spareFrameBufferWanted, [&spares] { ++spares; });
    // A choice cancelled lets the buffers go again.
    controller.prepare();
    controller.unprepare();
    QCOMPARE(kept, (QList<int> { 4, 1 }));
    QCOMPARE(spares, 1);
    kept.clear();
    controller.prepare();
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    // Neither a second choice nor its cancelling touches the running session's buffers.
    controller.prepare();
    controller.unprepare();
    // One 4 comes from `prepare` and one from `startSession`; the calls during the session add
    // nothing. `spares` was not reset with `kept`, so 2 means one more request since the first
    // choice.
    QCOMPARE(kept, (QList<int> { 4, 4 }));
    QCOMPARE(spares, 2);
    // The session's buffers go a little after its end, unless the next session wants them by then.
    Q_EMIT controller.model()->cancelRequested();
    // Checked right after the cancel, where a release without delay would already show as a 1.
    QCOMPARE(kept, (QList<int> { 4, 4 }));
    QTRY_COMPARE_WITH_TIMEOUT(kept, (QList<int> { 4, 4, 1 }), 10000);
    controller.prepare();
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    Q_EMIT controller.model()->cancelRequested();
    controller.prepare();
    // The wait has to be longer than the release delay. The last `prepare` came before that delay
    // ran out, so the list must end in a third 4 with no 1 behind it.
    QTest::qWait(afterWorkDelayMs + 500);
    QCOMPARE(kept, (QList<int> { 4, 4, 1, 4, 4, 4 }));
}

void TestScrollingCapture::cancelEndsWithoutAReport()
{
    FakePage fake;
    fake.handStep = 30;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    bool reported = false;
    QSignalSpy ended(&controller, &ScrollingCapture::ended);
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    controller.setCompletion([&reported](const QImage &) { reported = true; });
    controller.beginCaptureLoop();
    QTRY_VERIFY_WITH_TIMEOUT(controller.model()->canFinish(), 10000);
    Q_EMIT controller.model()->cancelRequested();
    // The session ends within the emit itself, so count and state can be read without waiting. The
    // wait below is for a completion that might still arrive late.
    QCOMPARE(ended.count(), 1);
    QVERIFY(!controller.isActive());
    QTest::qWait(100);
    QVERIFY(!reported);
    // Done after the end does nothing.
    controller.doneAction();
    controller.retryAction();
    QVERIFY(!controller.isActive());
}

// Our other floating panels over the region are off the screen while the session runs, not hidden
// for every grab, and come back as their owners want them when it ends.
void TestScrollingCapture::otherPanelsOverTheRegionStayAwayForTheSession()
{
    FakePage fake;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    HUDPanel over(new QWidget, HUDPanel::floating);
    // Overlaps the region's lower right corner, from 200 to 240 across and from 150 to 180 down.
    // The other panel starts at 400, 300 and lies clear of it.
    over.setGeometry(200, 150, 100, 80);
    over.showInFront();
    HUDPanel beside(new QWidget, HUDPanel::floating);
    beside.setGeometry(400, 300, 100, 80);
    beside.showInFront();
    QVERIFY(over.isVisible() && beside.isVisible());

    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    QVERIFY(!over.isVisible());
    QVERIFY(beside.isVisible());
    Q_EMIT controller.model()->cancelRequested();
    QVERIFY(over.isVisible());

    // One that its owner puts away meanwhile stays away.
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    QVERIFY(!over.isVisible());
    // The panel is off the screen already, so this changes only what its owner wants. The end of
    // the session has to respect that and not simply show again whatever it took away.
    over.hidePanel();
    Q_EMIT controller.model()->cancelRequested();
    QVERIFY(!over.isVisible());
    QVERIFY(beside.isVisible());
}

void TestScrollingCapture::doneWhoseLastFrameFailsKeepsCapturing()
{
    FakePage fake;
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    std::optional<QImage> delivered;
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    controller.setCompletion([&delivered](const QImage &image) { delivered = image; });
    controller.beginCaptureLoop();
    fake.offset = 0;
    QTRY_VERIFY_WITH_TIMEOUT(controller.model()->canFinish(), 10000);
    // The page jumps further than any overlap: the last frame of Done cannot line up.
    fake.offset = 900;
    // The capture goes on after the failed Done and reports its own lost overlaps: every status counts.
    QStringList statuses;
    connect(controller.model(), &ScrollingHUDModel::changed, this,
        [&statuses, &controller] { statuses.append(controller.model()->status()); });
    controller.doneAction();
    QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QStringLiteral(
                                 "The last view did not line up. Click Done again to keep what you have, or scroll "
                                 "back slowly.")),
        10000);
    QCOMPARE(controller.model()->headline(), std::optional<QString>(QStringLiteral("Lost the overlap.")));
    QVERIFY(controller.model()->showsRetry());
    QVERIFY(controller.isActive());
    QVERIFY(!delivered);
    // The second Done keeps what is stitched, without a further frame.
    controller.doneAction();
    QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 10000);
    // Both offsets are 0: the image holds the first view alone, and nothing of the view at 900 got
    // in.
    QCOMPARE(fake.scene.firstMismatch(*delivered, 0, 0), -1);
}

void TestScrollingCapture::captureFailurePausesUntilRetry()
{
    FakePage fake;
    fake.failure = CaptureError(CaptureServiceError::missingDisplay);
    ScrollingCapture controller(fake, fake, fake, FakePage::options());
    fake.watch(controller);
    QVERIFY(controller.startSession(CaptureRegion(1, QRectF(0, 0, 240, 180))));
    controller.beginCaptureLoop();
    QTRY_VERIFY_WITH_TIMEOUT(controller.isPaused(), 10000);
    QCOMPARE(controller.model()->headline(), std::optional<QString>(QStringLiteral("Capture paused.")));
    // Only the end is compared, as the text before it depends on the error.
    QVERIFY(controller.model()->status().endsWith(QStringLiteral(" Retry when the selected display is available.")));
    QVERIFY(controller.model()->showsRetry());
    QVERIFY(!controller.model()->showsSettings());
    const int grabs = fake.grabs;
    // With an idle time of 1 ms a loop still running would grab many times in 50 ms, so an
    // unchanged count shows that the pause stops the grabs and not just the stitching.
    QTest::qWait(50);
    QCOMPARE(fake.grabs, grabs);
    fake.failure.reset();
    controller.retryAction();
    QTRY_VERIFY_WITH_TIMEOUT(controller.session().hasFrames(), 10000);
    QVERIFY(!controller.isPaused());
    QVERIFY(!controller.model()->showsRetry());
    controller.cleanup();
}

void TestScrollingCapture::panelFollowsTheModel()
{
    ScrollingHUDModel model;
    ScrollingHUD hud(&model);
    // The panel is never shown here, so `isVisible` would be false for all its children.
    // `isVisibleTo` tells whether a child would be visible if the panel were.
    QVERIFY(!hud.sizeLabel()->isVisibleTo(&hud));
    QVERIFY(!hud.doneButton()->isEnabled());
    QVERIFY(!hud.autoScrollSwitch()->isEnabled());
    QVERIFY(hud.autoScrollRow()->isVisibleTo(&hud));
    QCOMPARE(hud.strip()->height(), 196);
    model.setPixelHeight(12345);
    model.setPixelWidth(800);
    QCOMPARE(hud.sizeLabel()->text(), QStringLiteral("12345"));
    model.setHeadline(QStringLiteral("Lost the overlap."));
    model.setShowsRetry(true);
    QVERIFY(!hud.autoScrollRow()->isVisibleTo(&hud));
    // A headline takes the place of the Auto Scroll row and shortens the strip from 196 to 150.
    QCOMPARE(hud.strip()->height(), 150);
    QVERIFY(hud.retryButton()->isVisibleTo(&hud));
    // `showsRetry` is still set, so this checks precedence: the permission note puts away both
    // Retry and Done.
    model.setScreenRecordingOff(true);
    QVERIFY(hud.permissionNote()->isVisibleTo(&hud));
    QVERIFY(!hud.retryButton()->isVisibleTo(&hud));
    QVERIFY(!hud.doneButton()->isVisibleTo(&hud));
    QSignalSpy toggles(&model, &ScrollingHUDModel::toggleAutoScrollRequested);
    model.setScreenRecordingOff(false);
    model.setHeadline(std::nullopt);
    model.setCanAutoScroll(true);
    QTest::mouseClick(hud.autoScrollSwitch(), Qt::LeftButton);
    QCOMPARE(toggles.count(), 1);
    QVERIFY(!hud.autoScrollSwitch()->isOn()); // only the controller turns it on
    // The strip: the top of a short preview, the end of a tall one.
    QCOMPARE(ScrollingStrip::scrollOffset(100, 1, 196), 0.0);
    QCOMPARE(ScrollingStrip::scrollOffset(1000, 1, 196), 804.0);
    QCOMPARE(ScrollingStrip::scrollOffset(1000, 0.5, 196), 304.0);
}

void TestScrollingCapture::tipsPageThroughAndStart()
{
    int starts = 0;
    int closes = 0;
    // The first argument is the page to open on, counted from 0. The panel deletes itself after
    // closing, so the test holds a `QPointer`, which turns null then, and never deletes the panel.
    QPointer<ScrollingTipsPanel> tips = new ScrollingTipsPanel(
        0, [&starts] { ++starts; }, [&closes] { ++closes; });
    tips->show();
    QVERIFY(!tips->backButton()->isVisibleTo(tips));
    QCOMPARE(tips->mainButton()->text(), QStringLiteral("Next"));
    // Return turns the pages; Back goes one back.
    QTest::keyClick(tips, Qt::Key_Return);
    QTest::keyClick(tips, Qt::Key_Return);
    QCOMPARE(tips->page(), 2);
    QVERIFY(tips->backButton()->isVisibleTo(tips));
    tips->backButton()->click();
    QCOMPARE(tips->page(), 1);
    tips->mainButton()->click();
    tips->mainButton()->click();
    QCOMPARE(tips->page(), 3);
    QCOMPARE(tips->mainButton()->text(), QStringLiteral("Start Capture"));
    // On the last page Return starts the capture instead of turning the page. Starting closes the
    // window too, but must not count as a close by the user, neither now nor once the window is
    // gone.
    QTest::keyClick(tips, Qt::Key_Return);
    QCOMPARE(starts, 1);
    QCOMPARE(closes, 0);
    QTRY_VERIFY(!tips); // closed windows are gone: the next request starts on the first page
    QCOMPARE(closes, 0);
}

void TestScrollingCapture::tipsEscapeClosesOnce()
{
    int starts = 0;
    int closes = 0;
    QPointer<ScrollingTipsPanel> tips = new ScrollingTipsPanel(
        1, [&starts] { ++starts; }, [&closes] { ++closes; });
    tips->show();
    QCOMPARE(tips->page(), 1);
    QTest::keyClick(tips, Qt::Key_Escape);
    QCOMPARE(closes, 1);
    QTRY_VERIFY(!tips);
    // Checked again after the deletion, because closing and destroying the window must not report
    // the same close a second time.
    QCOMPARE(closes, 1);
    QCOMPARE(starts, 0);
}

void TestScrollingCapture::tipsSelections()
{
    const QRectF window = TipScene::drawnWindow();
    const QRectF scrollBar = TipScene::selection(TipScene::Framing::scrollBar);
    // The edges of a `QRectF` are exactly x + width and y + height, without the missing pixel of
    // `QRect`, so the margins can be compared directly.
    QCOMPARE(scrollBar.right() - window.right(), 7.0);
    QCOMPARE(scrollBar.bottom() - window.bottom(), 9.0);
    QCOMPARE(TipScene::selection(TipScene::Framing::window), window.adjusted(-5, -5, 5, 5));
    QVERIFY(window.contains(TipScene::selection(TipScene::Framing::content)));
}

// The class with `Q_OBJECT` is declared in this source and not in a header, so its moc code has to
// be included here, after the class.
QTEST_MAIN(TestScrollingCapture)
#include "tst_scrollingcapture.moc"
