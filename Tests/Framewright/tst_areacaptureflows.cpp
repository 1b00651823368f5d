/*
 * Runs the area, full screen, self-timer and capture bar flows against a made-up screen whose
 * picture is known pixel by pixel. A typical test starts a flow, waits for the selection view,
 * drags or presses Escape in it, and then compares the library's stored image with the same
 * rectangle cut from that picture. The fixture's gate shows whether a flow still holds the busy
 * flag, and its event list holds the notices and alerts raised. Tests of the router hand the area
 * flows over to it, after which the fixture no longer holds them.
 */
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureBar.h"
#include "Framewright/Capture/CaptureDesktop.h"
#include "Framewright/Capture/CaptureRouter.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/PanelConcealer.h"
#include "Framewright/Capture/QuickAccessPresenter.h"
#include "Framewright/Capture/RunningCaptures.h"
#include "Framewright/Capture/ScreenContentList.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Capture/WindowCaptureFlows.h"
#include "Framewright/Capture/WindowPickerDesktop.h"
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Selection/OverlaySelectionController.h"
#include "Framewright/Selection/SelectionView.h"
#include "Framewright/Selection/SelectionWindow.h"
#include "Framewright/Services/CaptureStart.h"
#include "Framewright/StandIns/LibraryAnswers.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Screens/ScreenList.h"
#include "ShellFixture.h"
#include "Support/PatternWindow.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The screen as the program sees it, and a picture of all of it that grabs are cut from.
class FakeScreen : public ShareableContentSource, public ScreenGrabber
{
public:
    QList<ScreenDescription> displays = ScreenList::current();
    // Built from the display list, so it must stay declared after it: members are initialised in
    // declaration order.
    QImage root = PatternWindow::pattern(displays.first().nativeGeometry.size());
    int grabs = 0;
    bool failing = false;

    CaptureResult<ShareableContent> fetch() override
    {
        ShareableContent content;
        content.displays = displays;
        return content;
    }
    // Counts the call even when it is set to fail. The area indexes straight into the picture, so
    // (40, 30, 100, 50) returns those pixels and a test can cut the expected image with the same
    // numbers. The copy owns its pixels, so later painting on the picture leaves earlier grabs
    // unchanged.
    GrabResult grabArea(const QRect &area, bool) override
    {
        ++grabs;
        if (failing)
            return GrabResult::failure(GrabError::Failed);
        GrabResult result;
        result.image = root.copy(area);
        result.area = area;
        return result;
    }
    // Goes through the single grab, so three areas raise the counter by three and a failing screen
    // fails each of them.
    QList<GrabResult> grabAreasTogether(const QList<QRect> &areas, bool withCursor) override
    {
        QList<GrabResult> results;
        for (const QRect &area : areas)
            results.append(grabArea(area, withCursor));
        return results;
    }
    // There are no windows or desktop background to grab, so these answer with their own errors
    // and only area grabs can succeed.
    GrabResult grabWindow(quint32, bool) override { return GrabResult::failure(GrabError::WindowGone); }
    GrabResult grabDesktopBackground(const QRect &) override { return GrabResult::failure(GrabError::NoBackground); }
    std::optional<QRect> windowFrame(quint32) override { return std::nullopt; }
};

// The display as Qt reports it at the moment of a capture, whichever display is asked for.
class OneLiveDisplay : public CaptureDesktop
{
public:
    // Keeps a reference, not a copy, so a test can change the live display after the service has
    // been built. The optional passed in must outlive this object.
    explicit OneLiveDisplay(const std::optional<ScreenDescription> &live) : m_live(live) { }
    std::optional<ScreenDescription> liveScreen(quint32) const override { return m_live; }
    QSet<quint32> visiblePanels() const override { return {}; }

private:
    const std::optional<ScreenDescription> &m_live;
};

class NoCards : public QuickAccessPresenter
{
public:
    // Reports the landing at once, within the call, so a delivery that waits for the shutter
    // animation is not held up.
    void playShutter(const QImage &, const QRectF &, quint32, std::function<void()> landed) override { landed(); }
    void show(const PresentedCard &, quint32, CardArrival, bool) override { }
    void showRecording(const PresentedRecording &, quint32) override { }
};

// A desktop with the test's windows on the test's screens, none of them ours, without icons, and no
// key held.
class FakePickerDesktop : public WindowPickerDesktop
{
public:
    FakePickerDesktop(QList<WindowInfo> windows, std::shared_ptr<FakeScreen> screen)
        : m_windows(std::move(windows)), m_screen(std::move(screen))
    { }

    QList<WindowInfo> windows() const override { return m_windows; }
    // Reads the shared fake screen on each call, so the picker sees the same displays as the
    // capture service.
    QList<ScreenDescription> screens() const override { return m_screen->displays; }
    qint32 ownPID() const override { return 0; }
    QSet<quint32> ownOrdinaryWindows() const override { return {}; }
    QImage icon(const WindowInfo &) const override { return {}; }
    bool shiftHeld() const override { return false; }

private:
    QList<WindowInfo> m_windows;
    std::shared_ptr<FakeScreen> m_screen;
};

// A recording or a scrolling capture, running or not, as the capture bar asks after it.
class FakeRunningCaptures : public RunningCaptures
{
public:
    // Can be flipped at any time; the object must outlive the router, which is given only a
    // pointer to it.
    bool running = false;

    bool anyRunning() const override { return running; }
};

// Record Screen or Scrolling Capture, counting how often it was started.
class CountingStart : public CaptureStart
{
public:
    int starts = 0;

    void start() override { ++starts; }
};

} // namespace

// Lets the enumerations travel through QVariant, which the QTest data columns and QFETCH below
// rely on.
Q_DECLARE_METATYPE(SelectionMode)
Q_DECLARE_METATYPE(CaptureAction)

// The area flows over a screen made up by the test: the busy flag, frozen and fresh stills, the
// previous area and its notices, failures, and the full screen.
class AreaCaptureFlowsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ShellFixture> m_shell;
    std::shared_ptr<FakeScreen> m_screen;
    std::unique_ptr<ScreenContentList> m_contents;
    std::unique_ptr<CaptureService> m_capture;
    std::unique_ptr<OverlaySelectionController> m_selection;
    std::unique_ptr<CaptureLibrary> m_library;
    std::unique_ptr<AreaCaptureFlows> m_flows;
    // The fake desktop refers to this member directly, so changing it changes what the next
    // capture finds. It is separate from the screen's display list, which lets a test make the two
    // disagree.
    std::optional<ScreenDescription> m_live;
    NoCards m_cards; // the display as Qt reports it at the moment of a capture
    int m_textPreparations = 0;

    quint32 displayID() const { return m_screen->displays.first().displayID; }
    // Loads from the store on each call, so a test sees what has been saved so far and not an
    // earlier snapshot.
    QList<LibraryItem> records() const { return m_library->store().load().value(); }
    // Null until the selection has put up a window, which is why tests wait with
    // QTRY_VERIFY(view()) before sending it input.
    SelectionView *view() const
    {
        return m_selection->windows().isEmpty() ? nullptr : m_selection->windows().first()->selectionView();
    }
    // Each entry is one line of text: the kind, then title, message and symbol parted by bars, as
    // in "notice No previous area|...".
    QStringList events() const { return m_shell->environment.events; }

    // Points are in the view's coordinates. Dragging from (40, 30) to (140, 80) passes through
    // (90, 55) and selects 100 by 50 at (40, 30). The view must exist already, since it is used
    // without a check.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view(), (from + to) / 2);
        QTest::mouseMove(view(), to);
        QTest::mouseRelease(view(), Qt::LeftButton, {}, to);
    }

    // The spy starts listening only here, so call this right after the step that triggers the
    // capture, before the event loop runs again; an earlier signal would be missed. It gives up
    // after five seconds and returns false. It needs the fixture's own flows, so it can't be used
    // once router() has taken them.
    bool waitForDelivery()
    {
        QSignalSpy finished(&m_flows->delivery(), &ScreenshotDelivery::finished);
        return finished.wait(5000);
    }

    // The router over these area flows, the window and self-timer flows over them and a made-up window
    // list, and the capture bar, which sees the test's running captures.
    std::unique_ptr<CaptureRouter> router(
        const QList<WindowInfo> &windows, const RunningCaptures *running, CaptureRouter::Starts starts = {})
    {
        // Leaves the fixture's flows pointer null, so call it once per test and reach the area
        // flows through the router's area() from then on.
        WindowCaptureFlows::Sources sources;
        sources.desktop = std::make_unique<FakePickerDesktop>(windows, m_screen);
        const WindowCaptureFlows::Collaborators collaborators { *m_shell->gate, *m_capture, m_shell->preferences,
            *m_shell->errors, m_shell->environment, CapturePlatform::session() };
        // Takes a reference to the area flows before their pointer is moved into the router.
        // Moving the pointer does not move the object, so the reference stays good as long as the
        // router keeps both.
        auto window = std::make_unique<WindowCaptureFlows>(collaborators, std::move(sources), *m_flows);
        return std::make_unique<CaptureRouter>(std::move(m_flows), std::move(window), starts,
            CaptureBarController::Collaborators {
                m_shell->preferences, m_shell->shortcuts, *m_shell->gate, running, nullptr });
    }

private Q_SLOTS:
    void init()
    {
        // Built from the bottom up, because later objects keep references or pointers to earlier
        // ones. A new fixture for each test also means that preferences, gate and events start out
        // fresh.
        m_shell = std::make_unique<ShellFixture>();
        m_screen = std::make_shared<FakeScreen>();
        // A copy of the first display, so at the start the live display and the listed one agree.
        m_live = m_screen->displays.first();
        m_contents = std::make_unique<ScreenContentList>(m_screen);
        CaptureService::Environment capture;
        capture.grabber = m_screen;
        capture.contents = m_contents.get();
        capture.desktop = std::make_shared<OneLiveDisplay>(m_live);
        capture.concealer = std::make_shared<PanelConcealer>(m_screen);
        m_capture = std::make_unique<CaptureService>(capture);

        m_selection = std::make_unique<OverlaySelectionController>(
            *m_capture, m_shell->preferences, CapturePlatform::session());

        m_library = std::make_unique<CaptureLibrary>(CaptureLibrary::Environment(), m_shell->preferences,
            m_shell->isolated.dataHome() + QStringLiteral("/Library"));
        // Waits until the library knows its records, so that a test's first capture does not race
        // with the initial load.
        QTRY_VERIFY(m_library->recordsKnown());
        auto delivery = std::make_unique<ScreenshotDelivery>(ScreenshotDelivery::Parts { nullptr, nullptr, &m_cards },
            *m_library, m_shell->previousArea, m_shell->preferences);
        m_textPreparations = 0;
        // Connected while the delivery is still at hand; it is handed to the flows next, and the
        // connection stays since the object itself does not move.
        connect(delivery.get(), &ScreenshotDelivery::textReadingExpected, this, [this] { ++m_textPreparations; });
        const AreaCaptureFlows::Collaborators collaborators { *m_shell->gate, *m_selection, *m_capture,
            *m_shell->desktop, m_shell->preferences, m_shell->previousArea, *m_shell->errors, m_shell->environment };
        m_flows = std::make_unique<AreaCaptureFlows>(collaborators, std::move(delivery));
    }

    void cleanup()
    {
        // Takes things down in the reverse order of init(), users before what they refer to. After
        // a router test the first reset has nothing to do: the router owned the flows and went
        // away when the test function ended.
        m_flows.reset();
        m_library.reset();
        m_selection.reset();
        m_capture.reset();
        m_contents.reset();
        m_shell.reset();
    }

    void anAreaIsCapturedAfreshUnderTheBusyFlag()
    {
        m_flows->captureArea(SelectionMode::capture, false, std::nullopt);
        QVERIFY(m_shell->gate->busy());
        QTRY_VERIFY(view());
        // Read once the view is up, so grabs made for the selection's stills are already counted
        // and the one extra grab is the capture itself.
        const int stillGrabs = m_screen->grabs;
        drag(QPoint(40, 30), QPoint(140, 80));
        QVERIFY(waitForDelivery());
        QCOMPARE(m_screen->grabs, stillGrabs + 1); // the fresh capture
        QVERIFY(!m_shell->gate->busy());
        QCOMPARE(records().size(), 1);
        QVERIFY(samePixels(storedImage(*m_library, records().first()), m_screen->root.copy(40, 30, 100, 50)));
        QCOMPARE(*records().first().source, LibraryCaptureSource::area);
        QCOMPARE(m_shell->previousArea.storedRegion()->rect, QRectF(40, 30, 100, 50));
    }

    void theFrozenPieceIsDeliveredWithoutACapture()
    {
        // Set before the flow starts; from then on the selected piece has to come from the still
        // taken for the selection.
        m_shell->preferences.set(QStringLiteral("screenshotFreezeScreen"), true);
        m_flows->captureArea(SelectionMode::capture, false, std::nullopt);
        QTRY_VERIFY(view());
        // What the screen shows changes after the stills were taken; the capture keeps the still.
        const QImage still = m_screen->root.copy(10, 10, 60, 40);
        m_screen->root.fill(Qt::red);
        const int grabs = m_screen->grabs;
        drag(QPoint(10, 10), QPoint(70, 50));
        QVERIFY(waitForDelivery());
        QCOMPARE(m_screen->grabs, grabs);
        QVERIFY(samePixels(storedImage(*m_library, records().first()), still));
        QVERIFY(!m_shell->gate->busy());
    }

    void noWindowsToCaptureGiveOnlyANotice()
    {
        std::unique_ptr<CaptureRouter> flows = router({}, nullptr);
        int ends = 0;
        // The end callback must run exactly once even though no picker ever opens, or a caller
        // waiting on it would hang.
        flows->chooseWindow(3, [&ends] { ++ends; });
        QCOMPARE(ends, 1);
        QVERIFY(!m_shell->gate->busy());
        QVERIFY(!flows->windowPickerActive());
        QCOMPARE(events(),
            QStringList { QStringLiteral("notice No windows to capture|Open the window you want, then choose Capture "
                                         "Window again.|macwindow") });
    }

    void theSelfTimerCapturesTheAreaWhenTheCountEnds_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("completed") << false;
        QTest::newRow("cancelled") << true;
    }
    void theSelfTimerCapturesTheAreaWhenTheCountEnds()
    {
        QFETCH(bool, cancelled);
        std::unique_ptr<CaptureRouter> flows = router({}, nullptr);
        // Listens from before the timer starts, and through the router, because the fixture's
        // pointer to the flows is null by now.
        QSignalSpy delivered(&flows->area().delivery(), &ScreenshotDelivery::finished);
        flows->startTimerCapture(1);
        QTRY_VERIFY(view());
        drag(QPoint(40, 30), QPoint(140, 80));
        QTRY_VERIFY(flows->countdownActive());
        // The gate stays held from the selection into the countdown, so no other capture can begin
        // in between.
        QVERIFY(m_shell->gate->busy());
        if (cancelled) {
            // False means the count was cancelled; both the countdown and the busy flag must be
            // gone by the time this returns.
            flows->window().activeCountdown()->finish(false);
            QVERIFY(!flows->countdownActive());
            QVERIFY(!m_shell->gate->busy());
            // Longer than the one-second count, so a capture still waiting on the timer would have
            // had time to start.
            QTest::qWait(1500);
            QCOMPARE(delivered.size(), 0);
            QVERIFY(records().isEmpty());
            return;
        }
        QVERIFY(delivered.wait(5000));
        QVERIFY(!m_shell->gate->busy());
        QCOMPARE(records().size(), 1);
        // The stored source is the timer even though the pixels came from an area selection.
        QCOMPARE(*records().first().source, LibraryCaptureSource::timer);
        QVERIFY(samePixels(storedImage(*m_library, records().first()), m_screen->root.copy(40, 30, 100, 50)));
    }

    // The bar starts the picker and the self-timed captures itself, past the delegate's admission: a
    // recording or a scrolling capture holds no gate session while it runs, so the bar asks after them.
    void theCaptureBarStartsNothingWhileARecordingOrScrollingCaptureRuns_data()
    {
        QTest::addColumn<CaptureAction>("action");
        QTest::addColumn<int>("timer");
        QTest::addColumn<bool>("running");
        const QList<std::tuple<const char *, CaptureAction, int>> tools {
            { "window", CaptureAction::window, 0 },
            { "self-timed area", CaptureAction::area, 3 },
            { "self-timed full screen", CaptureAction::fullscreen, 3 },
        };
        // Gives six rows, each tool once with a capture running and once without. The idle rows
        // show that the click does work, so the blocked rows can't pass merely because nothing was
        // wired up.
        for (const auto &[name, action, timer] : tools) {
            QTest::addRow("%s, a capture running", name) << action << timer << true;
            QTest::addRow("%s, nothing running", name) << action << timer << false;
        }
    }
    void theCaptureBarStartsNothingWhileARecordingOrScrollingCaptureRuns()
    {
        QFETCH(CaptureAction, action);
        QFETCH(int, timer);
        QFETCH(bool, running);
        // Declared before the router, so it is destroyed after it.
        FakeRunningCaptures captures;
        captures.running = running;
        std::unique_ptr<CaptureRouter> flows = router({}, &captures);
        // Set before the bar is shown and clicked. A value of 0 means no timer, 3 a count of three
        // seconds.
        m_shell->preferences.set(CaptureBarController::timerKey, qint64(timer));
        CaptureBarController &bar = flows->captureBar();
        bar.show();
        bar.bar()->tool(action)->click();
        // With no windows the picker ends at once in its notice; the area waits in the selection and
        // the full screen in its countdown.
        const bool started = !events().isEmpty() || m_shell->gate->busy() || flows->countdownActive();
        QCOMPARE(started, !running);
        // The rest winds down whatever the idle rows started: first a countdown, then a selection
        // still holding the gate. In the blocked rows both conditions are false.
        if (flows->window().activeCountdown())
            flows->window().activeCountdown()->finish(false);
        if (m_shell->gate->busy()) {
            QTRY_VERIFY(view());
            QTest::keyClick(view(), Qt::Key_Escape);
        }
        QVERIFY(!m_shell->gate->busy());
    }

    void aNewerCountdownCancelsTheOlder()
    {
        std::unique_ptr<CaptureRouter> captures = router({}, nullptr);
        WindowCaptureFlows *flows = &captures->window();
        int ran = 0;
        // The two callbacks add different amounts, so the total names the ones that ran: 1 for the
        // older, 10 for the newer, 11 for both.
        flows->countdown(5, QRectF(0, 0, 200, 200), [&ran] { ran += 1; });
        CountdownController *first = flows->activeCountdown();
        QSignalSpy firstFinished(first, &CountdownController::finished);
        // The older countdown has to report false during this call, not later, which is why its
        // spy is read straight away.
        flows->countdown(0, QRectF(0, 0, 200, 200), [&ran] { ran += 10; });
        QCOMPARE(firstFinished.size(), 1);
        QCOMPARE(firstFinished.first().first().toBool(), false);
        QTRY_COMPARE(ran, 10);
        QVERIFY(!m_shell->gate->busy());
    }

    void aCancelledSelectionEndsQuietly()
    {
        m_flows->captureArea(SelectionMode::capture, false, std::nullopt);
        QTRY_VERIFY(view());
        QTest::keyClick(view(), Qt::Key_Escape);
        QVERIFY(!m_shell->gate->busy());
        // Leaves time for a late delivery to appear before the library and the event list are
        // found empty.
        QTest::qWait(100);
        QVERIFY(records().isEmpty());
        QVERIFY(events().isEmpty());
    }

    void theTextEngineLoadsWhileATextAreaIsChosen_data()
    {
        QTest::addColumn<SelectionMode>("mode");
        QTest::addColumn<int>("preparations");
        QTest::newRow("text") << SelectionMode::text << 1;
        QTest::newRow("capture") << SelectionMode::capture << 0;
        QTest::newRow("pin") << SelectionMode::pin << 0;
    }

    void theTextEngineLoadsWhileATextAreaIsChosen()
    {
        QFETCH(SelectionMode, mode);
        QFETCH(int, preparations);
        m_flows->captureArea(mode, false, std::nullopt);
        QTRY_VERIFY(view());
        // Checked while the selection is still open and nothing has been dragged, so the single
        // signal for text came before an area was chosen. The other modes must not ask for it at
        // all.
        QCOMPARE(m_textPreparations, preparations);
        QTest::keyClick(view(), Qt::Key_Escape);
        QVERIFY(!m_shell->gate->busy());
    }

    void previousAreaNotices_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing stored")
            << false
            << "notice No previous area|Capture an area first, then repeat it with Capture Previous "
               "Area.|arrow.counterclockwise";
        QTest::newRow("stored on a display that is gone")
            << true
            << "notice Previous area unavailable|Its display is disconnected or the area no longer fits. Capture a "
               "new area to continue.|arrow.counterclockwise";
    }

    void previousAreaNotices()
    {
        QFETCH(bool, stored);
        QFETCH(QString, notice);
        // The display number 12345 is meant to match no listed display. Writing the preference
        // directly sets up a stored region without making a capture first.
        if (stored)
            m_shell->preferences.set(
                QStringLiteral("previousRegion"), *CaptureRegion(12345, QRectF(0, 0, 10, 10)).toJson());
        m_flows->capturePreviousArea();
        QCOMPARE(events(), QStringList { notice });
        QVERIFY(!m_shell->gate->busy());
        // The refusal comes before any pixels are read, and both notices are raised within the
        // call, so no waiting is needed.
        QCOMPARE(m_screen->grabs, 0);
    }

    void thePreviousAreaIsCapturedExactly()
    {
        const CaptureRegion region(displayID(), QRectF(300, 200, 120, 90));
        // Records a region as if an area capture had just been saved, without running one; the
        // item only has to say that its source was an area.
        QVERIFY(m_shell->previousArea.recordSavedCapture(
            LibraryItem(QUuid::createUuid(), LibraryMediaKind::image, QStringLiteral("A/b.png"),
                QDateTime::currentDateTime(), 1, 1, std::nullopt, std::nullopt, LibraryCaptureSource::area),
            region));
        m_flows->capturePreviousArea();
        QVERIFY(waitForDelivery());
        QVERIFY(samePixels(storedImage(*m_library, records().first()), m_screen->root.copy(300, 200, 120, 90)));
        QVERIFY(!m_shell->gate->busy());
    }

    void aDisplayThatShrankMakesThePreviousAreaUnavailable()
    {
        const CaptureRegion region(displayID(), QRectF(300, 200, 120, 90));
        QVERIFY(m_shell->previousArea.recordSavedCapture(
            LibraryItem(QUuid::createUuid(), LibraryMediaKind::image, QStringLiteral("A/b.png"),
                QDateTime::currentDateTime(), 1, 1, std::nullopt, std::nullopt, LibraryCaptureSource::area),
            region));
        // The region reaches to x = 300 + 120 = 420 and y = 200 + 90 = 290, beyond the new 320 by
        // 240. Only the live display shrinks; the listed one keeps its size, so the refusal has to
        // come from the check at the moment of capture.
        m_live->frame.setSize(QSizeF(320, 240));
        m_flows->capturePreviousArea();
        // Unlike a missing display, this is found out only after the flow has started, so the
        // notice is waited for.
        QTRY_COMPARE(events().size(), 1);
        QVERIFY(events().first().startsWith(QStringLiteral("notice Previous area unavailable|")));
        QVERIFY(!m_shell->gate->busy());
        QVERIFY(records().isEmpty());
    }

    void aFailedCaptureIsReported()
    {
        // Makes the grab itself fail, which must end in an alert, not a notice, and must still
        // release the gate.
        m_screen->failing = true;
        m_flows->captureFullScreen();
        QTRY_COMPARE(events().size(), 1);
        QVERIFY2(events().first().startsWith(QStringLiteral("alert Lumatrope couldn't finish|")),
            qPrintable(events().first()));
        QVERIFY(!m_shell->gate->busy());
    }

    void fullScreenTakesThePointersDisplay()
    {
        m_flows->captureFullScreen();
        QVERIFY(waitForDelivery());
        const LibraryItem item = records().first();
        QCOMPARE(*item.source, LibraryCaptureSource::fullscreen);
        QVERIFY(samePixels(storedImage(*m_library, item), m_screen->root));
        // A full screen capture leaves no previous area behind, so Capture Previous Area keeps
        // meaning an area the user chose.
        QVERIFY(!m_shell->previousArea.storedRegion());
    }

    // Each kind has one owner behind the router: Record Screen and Scrolling Capture their starts (none
    // given does nothing), the self-timer the window flows' area selection, a timed full screen their
    // countdown, All in One the capture bar.
    void otherFlowsGoToTheirOwners()
    {
        // Declared before the router that points to it. It sits in the second place of the starts;
        // the first, for recording, is null.
        CountingStart scrolling;
        std::unique_ptr<CaptureRouter> flows = router({}, nullptr, { nullptr, &scrolling });
        flows->startScrolling();
        flows->startRecording();
        QCOMPARE(scrolling.starts, 1);
        QVERIFY(!m_shell->gate->busy());

        // Escape during the selection must end the whole timer flow: the gate is released and no
        // countdown follows.
        flows->startTimerCapture(3);
        QVERIFY(m_shell->gate->busy());
        QTRY_VERIFY(view());
        QTest::keyClick(view(), Qt::Key_Escape);
        QVERIFY(!m_shell->gate->busy());
        QVERIFY(!flows->countdownActive());

        flows->captureFullScreen(3);
        // No selection comes first here, so the countdown is already active when the call returns.
        QVERIFY(flows->countdownActive());
        flows->window().activeCountdown()->finish(false);
        QVERIFY(!m_shell->gate->busy());

        QVERIFY(!flows->captureBarVisible());
        flows->showCaptureBar();
        QVERIFY(flows->captureBarVisible());
        flows->captureBar().close();
        QVERIFY(!flows->captureBarVisible());
        // Each flow above was cancelled or only counted, so none of them may have stored a
        // capture.
        QVERIFY(records().isEmpty());
    }
};

QTEST_MAIN(AreaCaptureFlowsTest)
#include "tst_areacaptureflows.moc"
