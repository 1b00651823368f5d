/*
 * Runs the capture service over a fake grabber and a fake content source, and checks both what it
 * returns and what it asked of them. A request goes from a region in display points, through the
 * cached content list and the live screens, to a rectangle in root window pixels, which the
 * grabber records. The fakes are shared with the tests, so a test can make a grab fail, change the
 * screens or count list reads after the service is built. Later tests cover windows, including the
 * decision to raise a covered one and put it back after its grab.
 */
#include "CaptureFakes.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/CoveringWindows.h"
#include "Framewright/Capture/PanelConcealer.h"
#include "Framewright/Capture/ScreenContentList.h"

#include <QTest>
#include <QThreadPool>

// Both types are used in test data columns, and QFETCH can read back only types known to the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(WindowInfo)
Q_DECLARE_METATYPE(std::optional<CoveringWindows::Raise>)

namespace {

// Blocks without running the event loop, so it suits work that finishes on other threads or has
// finished already. A future that depends on events of this thread has to be awaited with QTRY
// instead. It must also end with a result, not be cancelled.
template<typename T> T result(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

} // namespace

class CaptureServiceTest : public QObject
{
    Q_OBJECT

private:
    // The service and the concealer share this one object, so failures set on it later take effect
    // and its records cover the grabs of both.
    std::shared_ptr<FakeGrabber> m_grabber;
    std::shared_ptr<FakeContentSource> m_source;
    // The service gets a plain pointer to this list, so the list has to live as long as a capture
    // may use it.
    std::unique_ptr<ScreenContentList> m_list;
    // The screens as they are now, apart from the cached list. Tests change this and m_panels
    // after init() and expect the service to notice.
    QList<ScreenDescription> m_live;
    QSet<quint32> m_panels;
    std::unique_ptr<CaptureService> m_service;
    const quint32 main = displayIdentifier("main");
    const quint32 retina = displayIdentifier("retina");

private Q_SLOTS:
    void init()
    {
        m_grabber = std::make_shared<FakeGrabber>();
        m_source = std::make_shared<FakeContentSource>();
        // Cached and live screens start out equal; tests that need them to differ change one side.
        m_source->content.displays = fakeScreens();
        m_list = std::make_unique<ScreenContentList>(m_source);
        m_live = fakeScreens();
        // The same test object serves all the tests, so panels set by an earlier one have to be
        // dropped.
        m_panels.clear();
        CaptureService::Environment e;
        e.grabber = m_grabber;
        e.contents = m_list.get();
        e.desktop = std::make_shared<LiveDisplays>(m_live, m_panels);
        e.concealer = std::make_shared<PanelConcealer>(m_grabber);
        m_service = std::make_unique<CaptureService>(e);
    }

    // The region is in points from its display's corner, the grab in pixels of the root window.
    // The retina display starts at x = 1440 with two pixels to a point, so x = 100 becomes 1440 +
    // 200 = 1640 and a width of 100 becomes 200.
    void areas_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QRect>("native"); // what is grabbed
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("whole points") << "main" << QRectF(100, 50, 300, 200) << false << QRect(100, 50, 300, 200)
                                      << QSize(300, 200);
        QTest::newRow("a 2 x 3 drag grows to 8 x 8")
            << "main" << QRectF(10, 10, 2, 3) << false << QRect(10, 10, 8, 8) << QSize(8, 8);
        // Grown to 8 x 8 the area would pass both edges, so it is pushed back to 1440 - 8 = 1432
        // and 900 - 8 = 892.
        QTest::newRow("tiny drag at the corner stays on the display")
            << "main" << QRectF(1439, 899, 2, 3) << false << QRect(1432, 892, 8, 8) << QSize(8, 8);
        // The size is kept and the origin gives way: 1440 - 100 = 1340.
        QTest::newRow("over the right edge is moved left")
            << "main" << QRectF(1400, 100, 100, 50) << false << QRect(1340, 100, 100, 50) << QSize(100, 50);
        // The edges are rounded outwards, not the size: 10.4 to 109.6 becomes 10 to 110, and 20.6
        // to 70.7 becomes 20 to 71, so no part of the drag is lost.
        QTest::newRow("fractional points are made whole")
            << "main" << QRectF(10.4, 20.6, 99.2, 50.1) << false << QRect(10, 20, 100, 51) << QSize(100, 51);
        QTest::newRow("twice the pixels")
            << "retina" << QRectF(100, 50, 100, 50) << false << QRect(1640, 100, 200, 100) << QSize(200, 100);
        // Half a point is one whole pixel here, 1440 + 0.5 x 2 = 1441, and an exact region keeps
        // it instead of rounding to points.
        QTest::newRow("exact region as it is")
            << "retina" << QRectF(0.5, 0, 10, 10) << true << QRect(1441, 0, 20, 20) << QSize(20, 20);
        QTest::newRow("exact tiny region is not grown")
            << "main" << QRectF(5, 5, 2, 3) << true << QRect(5, 5, 2, 3) << QSize(2, 3);
    }
    // Comparing whole lists also proves that there was a single grab. The first pixel is a
    // function of its root position, so a picture of the right size from the wrong place fails
    // too.
    void areas()
    {
        QFETCH(QString, display);
        QFETCH(QRectF, rect);
        QFETCH(bool, exact);
        QFETCH(QRect, native);
        QFETCH(QSize, pixels);
        const auto r = result(m_service->capture(CaptureRegion(displayIdentifier(display), rect), true, {}, exact));
        QVERIFY(r.ok());
        QCOMPARE(m_grabber->areas, QList<QRect> { native });
        QCOMPARE(m_grabber->cursors, QList<bool> { true });
        QCOMPARE(r.value().size(), pixels);
        QCOMPARE(r.value().pixel(0, 0), fakeScreenPixel(native.x(), native.y()));
    }

    // An exact region is taken as given or refused, never adjusted. A display that is gone is
    // therefore reported as missingDisplay for a new area but as regionUnavailable for a previous
    // one.
    void refusals_data()
    {
        QTest::addColumn<quint32>("display");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("liveScreenGone");
        QTest::addColumn<int>("error");
        const int unavailable = int(CaptureServiceError::regionUnavailable);
        QTest::newRow("display gone") << 42u << QRectF(0, 0, 10, 10) << false << false
                                      << int(CaptureServiceError::missingDisplay);
        QTest::newRow("previous area's display gone") << 42u << QRectF(0, 0, 10, 10) << true << false << unavailable;
        // 1400 + 100 passes the edge at 1440. A new area would be moved left, but a previous one
        // has to show the same place again.
        QTest::newRow("previous area over the edge")
            << displayIdentifier("main") << QRectF(1400, 0, 100, 10) << true << false << unavailable;
        QTest::newRow("previous area of zero width")
            << displayIdentifier("main") << QRectF(10, 10, 0, 10) << true << false << unavailable;
        // The content list still has the display here; its absence from the live screens is enough
        // for a refusal.
        QTest::newRow("previous area without a screen now")
            << displayIdentifier("main") << QRectF(0, 0, 10, 10) << true << true << unavailable;
    }
    void refusals()
    {
        QFETCH(quint32, display);
        QFETCH(QRectF, rect);
        QFETCH(bool, exact);
        QFETCH(bool, liveScreenGone);
        QFETCH(int, error);
        if (liveScreenGone)
            m_live.clear();
        const auto r = result(m_service->capture(CaptureRegion(display, rect), false, {}, exact));
        QVERIFY(!r.ok());
        QCOMPARE(r.error().serviceError(), std::optional(CaptureServiceError(error)));
        // The refusal comes before any part of the screen is grabbed.
        QVERIFY(m_grabber->areas.isEmpty());
    }

    void exactRegionMustFitTheLiveScreenToo()
    {
        // The screen shrank since the content was read: the cached display still fits, the screen not.
        QVERIFY(m_list->current({}, {}).ok());
        // The region runs from 1100 to 1150, inside the cached width of 1440 and outside the live
        // width of 1024.
        m_live[0].geometry = QRect(0, 0, 1024, 768);
        m_live[0].frame = QRectF(0, 0, 1024, 768);
        const auto r = result(m_service->capture(CaptureRegion(main, QRectF(1100, 10, 50, 50)), false, {}, true));
        QCOMPARE(r.error().serviceError(), std::optional(CaptureServiceError::regionUnavailable));
    }

    void errorsPassThrough()
    {
        // This failure comes from reading the content list, before a grab is tried, and still has
        // to count as access denial.
        m_source->failure = CaptureError::fromGrab(GrabError::NoDisplay);
        auto r = result(m_service->capture(CaptureRegion(main, QRectF(0, 0, 10, 10)), false, {}, false));
        QVERIFY(r.error().isAccessDenial());
        QCOMPARE(r.error().description(), QStringLiteral("Lumatrope could not connect to the X server."));

        // A failed read must not be kept: the next capture reads the list again and gets as far as
        // the grabber.
        m_source->failure.reset();
        m_grabber->failWith = GrabError::ServerGone;
        r = result(m_service->capture(CaptureRegion(main, QRectF(0, 0, 10, 10)), false, {}, false));
        QCOMPARE(r.error().grabError(), std::optional(GrabError::ServerGone));
        // A plain failure is turned into the service's missingImage, whereas ServerGone keeps its
        // identity as a grab error.
        m_grabber->failWith = GrabError::Failed;
        r = result(m_service->capture(CaptureRegion(main, QRectF(0, 0, 10, 10)), false, {}, false));
        QCOMPARE(r.error().serviceError(), std::optional(CaptureServiceError::missingImage));
    }

    void windowsToLeaveOutNeedNoFreshList()
    {
        // The visible panels and the caller's windows are hidden by their ids, so a window the cached
        // list does not know yet must not make every capture read the whole list again.
        m_panels = { 77 };
        // A second service over the same environment shares the list and the source, so the
        // fetches counted below belong to one cache.
        CaptureService service(m_service->environment());
        QVERIFY(result(service.capture(CaptureRegion(main, QRectF(0, 0, 10, 10)), false, {}, false)).ok());
        QCOMPARE(m_source->fetches, 1);
        QVERIFY(result(service.capture(CaptureRegion(main, QRectF(0, 0, 10, 10)), false, { 78 }, false)).ok());
        QVERIFY(!result(service.stills({ main })).isEmpty());
        QCOMPARE(m_source->fetches, 1);
    }

    void stills()
    {
        // An id without a display is left out of the result and does not spoil the others.
        auto s = result(m_service->stills({ main, retina, 42 }));
        QCOMPARE(s.size(), 2);
        QCOMPARE(s.value(main).size(), QSize(1440, 900));
        QCOMPARE(s.value(retina).size(), QSize(2560, 1600));
        QCOMPARE(s.value(retina).pixel(0, 0), fakeScreenPixel(1440, 0));
        QVERIFY(!m_grabber->cursors.contains(true));

        // The numbers are positions in the joint grab: 0 is main, the first one asked for, so the
        // retina still survives alone.
        m_grabber->failingTogether = { 0 };
        s = result(m_service->stills({ main, retina }));
        QCOMPARE(s.keys(), QList<quint32> { retina });
        m_grabber->failingTogether = { 0, 1 };
        QVERIFY(result(m_service->stills({ main, retina })).isEmpty());
        m_source->failure = CaptureError(CaptureServiceError::missingImage);
        // The earlier calls left a cached list, which would hide the failure just set. After this
        // the list has to be read again, and a failed read gives an empty result instead of an
        // error.
        m_list->screenConfigurationChanged();
        QVERIFY(result(m_service->stills({ main })).isEmpty());
    }

    void warmUpAndDesktopPicture()
    {
        m_service->warmUp().waitForFinished();
        // A tiny grab, then every display as the first overlay will grab them, but one at a time: a
        // warm-up holds no server grab.
        QList<QRect> expected { QRect(0, 0, 2, 2) };
        for (const ScreenDescription &display : m_source->content.displays)
            expected.append(display.nativeGeometry);
        QCOMPARE(m_grabber->areas, expected);
        QCOMPARE(m_grabber->togetherCalls, 0);
        // With no displays there is nothing to warm up, and even the tiny grab is skipped: the
        // number of recorded areas stays the same.
        m_source->content.displays.clear();
        m_list->screenConfigurationChanged();
        m_service->warmUp().waitForFinished();
        QCOMPARE(m_grabber->areas.size(), expected.size());
        // Lets work still in the pool finish before the grabber is changed from this thread.
        QThreadPool::globalInstance()->waitForDone();

        // Both a background and a known display are needed; without either the answer is empty,
        // not a blank picture.
        QVERIFY(!m_service->desktopPicture(main));
        m_grabber->background = true;
        QCOMPARE(m_service->desktopPicture(retina)->size(), QSize(2560, 1600));
        QVERIFY(!m_service->desktopPicture(42));
    }

    // Frames are in root window pixels. The straddling window has its centre at 1300 + 200 = 1500,
    // past the border at 1440, and so belongs to the retina display. The last one has its centre
    // at (200, 1600), below the main display's 900 rows and left of the other, which leaves it
    // without a display and with scale 1.
    void windows_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QString>("display"); // empty: none
        QTest::addColumn<double>("scale");
        QTest::newRow("on the main display") << QRect(100, 100, 400, 300) << "main" << 1.0;
        QTest::newRow("on the retina display") << QRect(2000, 100, 400, 300) << "retina" << 2.0;
        QTest::newRow("straddling: the centre decides") << QRect(1300, 100, 400, 300) << "retina" << 2.0;
        QTest::newRow("centre on no display") << QRect(100, 1500, 200, 200) << "" << 1.0;
    }
    void windows()
    {
        QFETCH(QRect, frame);
        QFETCH(QString, display);
        QFETCH(double, scale);
        m_source->content.windows = { fakeWindow(5, frame, 9) };
        m_grabber->frames.insert(5, frame);
        // Asking for the shadow must not change the size, the first pixel, the display or the
        // scale here.
        for (const bool shadow : { false, true }) {
            const auto r = result(m_service->captureWindow(5, shadow, false));
            QVERIFY(r.ok());
            QCOMPARE(r.value().image.size(), frame.size());
            QCOMPARE(r.value().image.pixel(0, 0), fakeScreenPixel(frame.x(), frame.y()));
            QCOMPARE(r.value().displayID,
                display.isEmpty() ? std::nullopt : std::optional<quint32>(displayIdentifier(display)));
            QCOMPARE(r.value().scale, scale);
        }
    }

    // A raise holds the window, the parts of it that are covered and the window it goes back
    // below. The target spans 100 to 500 across and 100 to 400 down; the half-covering window
    // starts at x = 300 and reaches past it above and below, which leaves 200 x 300 at (300, 100).
    void coveringWindows_data()
    {
        using Raise = std::optional<CoveringWindows::Raise>;
        QTest::addColumn<QList<WindowInfo>>("frontToBack");
        QTest::addColumn<Raise>("raise"); // of window 5; window 8 is a panel of ours
        const QRect frame(100, 100, 400, 300);
        const auto at = [](quint32 id, const QRect &rect, int layer = 0) {
            WindowInfo w = fakeWindow(id, rect, 9);
            w.layer = layer;
            return w;
        };
        const WindowInfo target = at(5, frame);
        const WindowInfo half = at(3, QRect(300, 50, 400, 500));
        const WindowInfo apart = at(2, QRect(900, 100, 200, 200));
        QTest::newRow("in front") << QList<WindowInfo> { target, half } << Raise();
        QTest::newRow("nothing over it") << QList<WindowInfo> { apart, target, half } << Raise();
        QTest::newRow("half covered") << QList<WindowInfo> { half, target }
                                      << Raise({ 5, { QRect(300, 100, 200, 300) }, 3 });
        // Window 2 covers nothing but stands directly above the target. Going back below window 3
        // instead would leave the target in front of window 2, in a changed order.
        QTest::newRow("goes back below the nearest, covered by the farther")
            << QList<WindowInfo> { half, apart, target } << Raise({ 5, { QRect(300, 100, 200, 300) }, 2 });
        // A higher layer stays above whatever is raised, so raising would uncover nothing.
        QTest::newRow("only a window kept above covers it")
            << QList<WindowInfo> { at(3, QRect(300, 50, 400, 500), 1), target } << Raise();
        // Window 3 makes the raise worthwhile. The part under the higher window, 50 x 50 at (100,
        // 100), is listed too, but the place to return to is taken from the target's own layer.
        QTest::newRow("above that one, its own layer") << QList<WindowInfo> { at(4, QRect(0, 0, 150, 150), 1), half,
            target } << Raise({ 5, { QRect(300, 100, 200, 300), QRect(100, 100, 50, 50) }, 3 });
        // Panels passed as ours are not counted as covering, even when they hide the whole target.
        QTest::newRow("only a panel of ours covers it") << QList<WindowInfo> { at(8, frame), target } << Raise();
        QTest::newRow("not listed") << QList<WindowInfo> { half } << Raise();
    }
    void coveringWindows()
    {
        QFETCH(QList<WindowInfo>, frontToBack);
        QFETCH(std::optional<CoveringWindows::Raise>, raise);
        QCOMPARE(CoveringWindows::raise(frontToBack, 5, { 8 }), raise);
    }

    // Without a compositor a covered window comes to the front for its grab and goes back after it.
    void aCoveredWindowIsRaisedForItsGrab()
    {
        // Each pass builds its own grabber and service, so the records of one do not leak into the
        // other.
        for (const bool composited : { false, true }) {
            struct Restacked
            {
                quint32 window;
                std::optional<quint32> below;
                qsizetype grabs; // grabs of the window so far
            };
            QList<Restacked> restacked;
            std::shared_ptr<FakeGrabber> grabber = std::make_shared<FakeGrabber>();
            grabber->composited = composited;
            CaptureService::Environment e;
            e.grabber = grabber;
            e.contents = m_list.get();
            // Stands in for the window manager: it notes each restacking and reports success.
            // Storing the number of window grabs so far puts the two kinds of event in order, 0
            // meaning before the grab and 1 after it.
            e.concealer = std::make_shared<PanelConcealer>(
                grabber, SettleTracker::Timing(), [&](quint32 window, std::optional<quint32> below) {
                    restacked.append({ window, below, grabber->windows.size() });
                    return true;
                });
            CaptureService service(e);
            // Front to back, so window 3 covers the right half of window 5.
            m_source->content.windows
                = { fakeWindow(3, QRect(300, 50, 400, 500), 9), fakeWindow(5, QRect(100, 100, 400, 300), 9) };
            grabber->frames.insert(5, QRect(100, 100, 400, 300));
            QFuture<CaptureResult<WindowCapture>> future = service.captureWindow(5, false, false);
            // The event loop has to keep running while the raised window settles, so the blocking
            // helper is not used here.
            QTRY_VERIFY(future.isFinished());
            QVERIFY(future.result().ok());
            QCOMPARE(grabber->windows, QList<quint32> { 5 });
            // With a compositor the decision was made before the grab.
            if (composited) {
                QVERIFY(restacked.isEmpty());
                continue;
            }
            // The window may go back after the capture has already been delivered, so the second
            // entry is waited for.
            QTRY_COMPARE(restacked.size(), 2);
            QCOMPARE(restacked.at(0).window, 5u);
            // No window to go below means all the way to the front.
            QVERIFY(!restacked.at(0).below);
            QCOMPARE(restacked.at(0).grabs, 0);
            QCOMPARE(restacked.at(1).window, 5u);
            QCOMPARE(restacked.at(1).below, std::optional<quint32>(3));
            QCOMPARE(restacked.at(1).grabs, 1);
            // The covered part was watched until it settled.
            QVERIFY(grabber->areas.contains(QRect(300, 100, 200, 300)));
        }
    }

    void windowsThatAreGone()
    {
        // The list is read afresh: a window opened a moment ago is found, one that closed is not.
        QVERIFY(m_list->current({}, {}).ok());
        m_source->content.windows = { fakeWindow(6, QRect(10, 10, 50, 50), 9) };
        m_grabber->frames.insert(6, QRect(10, 10, 50, 50));
        QVERIFY(result(m_service->captureWindow(6, false, false)).ok());
        // Window 7 was not in the list at all, while the later case is listed and fails at the
        // grab; both give the caller the same error.
        auto r = result(m_service->captureWindow(7, false, false));
        QCOMPARE(r.error().serviceError(), std::optional(CaptureServiceError::missingWindow));
        QCOMPARE(r.error().description(), QStringLiteral("Lumatrope could not find a capturable window."));
        // Listed, but gone by the time it is grabbed.
        m_grabber->frames.clear();
        r = result(m_service->captureWindow(6, true, false));
        QCOMPARE(r.error().serviceError(), std::optional(CaptureServiceError::missingWindow));
    }
};

QTEST_MAIN(CaptureServiceTest)
#include "tst_captureservice.moc"
