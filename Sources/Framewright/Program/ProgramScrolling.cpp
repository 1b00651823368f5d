#include "Framewright/Program/ProgramScrolling.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/ScreenContentList.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Scrolling/ScrollingCapture.h"
#include "Framewright/Scrolling/ScrollingStart.h"
#include "Framewright/Scrolling/ScrollingTips.h"
#include "Framewright/Selection/SelectionController.h"
#include "Platform/Input/ExcursionCrossingFilter.h"
#include "Platform/Input/WheelScroll.h"
#include "Platform/Permissions/PermissionProbes.h"
#include "Platform/Screens/ScreenList.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <memory>

ProgramScrolling makeProgramScrolling(DesktopEnvironment &environment, CaptureService &capture,
    std::shared_ptr<XcbConnection> display, OverlaySelectionController &selection, AreaCaptureFlows &flows)
{
    ScrollingCapture::Environment scrolling;
    scrolling.capture = [&capture](const CaptureRegion &region, const QSet<quint32> &excluded) {
        return capture.capture(region, false, excluded, false, CaptureService::PictureLife::brief);
    };
    scrolling.keepFrameBuffers = [&capture](int framesHeld) { capture.keepFrameBuffers(framesHeld); };
    scrolling.prepareSpareFrameBuffer = [&capture] { capture.prepareSpareFrameBuffer(); };
    scrolling.area = [](const CaptureRegion &region) -> std::optional<QRectF> {
        const std::optional<ScreenDescription> screen = ScreenList::find(region.displayID);
        if (!screen)
            return std::nullopt;
        return region.rect.translated(screen->geometry.topLeft());
    };
    scrolling.visibleFrame = [](const CaptureRegion &region) -> std::optional<QRectF> {
        const QScreen *screen = ScreenList::qtScreen(region.displayID);
        if (!screen)
            return std::nullopt;
        return QRectF(screen->availableGeometry());
    };
    scrolling.otherScreens = [](const CaptureRegion &region) {
        QList<QRectF> frames;
        const QScreen *own = ScreenList::qtScreen(region.displayID);
        for (const QScreen *screen : QGuiApplication::screens()) {
            if (screen != own)
                frames.append(QRectF(screen->availableGeometry()));
        }
        return frames;
    };
    // The probe opens a connection of its own, too slow to ask at every wheel step on the GUI thread;
    // the server's XTEST does not go away once seen.
    auto canPost = std::make_shared<bool>(false);
    scrolling.canPostInput = [canPost] { return *canPost || (*canPost = PermissionProbes::canPostInput()); };
    // The wheel turns on a thread of its own: a step waits on the X server twice (for the pointer's
    // place, then until the server has taken the events), behind whatever the shared connection is
    // busy with, such as the last step's grab. A step that fails is told at the next one; the page
    // that did not move meanwhile only gives a frame with nothing new.
    struct Wheel
    {
        // The pointer's trips to the page and back leave our windows unaware of them.
        ExcursionCrossingFilter crossings;
        std::unique_ptr<WheelScroll> scroll; // the thread's own
        std::atomic<bool> failed { false };
        // Last, so that it goes first, waiting for a step under way.
        QThreadPool thread;
    };
    auto wheel = std::make_shared<Wheel>();
    wheel->thread.setMaxThreadCount(1);
    // The display comes from the list the grabs plan with, which is read again when the screens
    // change: reading the screens afresh would cost a trip to the server at every step.
    ScreenContentList *contents = capture.environment().contents;
    scrolling.scrollDown = [wheel, display, contents](const CaptureRegion &region, int notches) {
        if (!contents)
            return false;
        const CaptureResult<ShareableContent> content = contents->current({ region.displayID }, {});
        const ScreenDescription *screen = content.ok() ? content.value().display(region.displayID) : nullptr;
        if (!screen || wheel->failed.exchange(false))
            return false;
        const QPointF centre = region.rect.center() * screen->scale;
        const QPoint point
            = screen->nativeGeometry.topLeft() + QPoint(int(std::lround(centre.x())), int(std::lround(centre.y())));
        Wheel *turning = wheel.get();
        wheel->thread.start([turning, display, point, notches] {
            if (!turning->scroll) {
                turning->scroll = WheelScroll::open(display);
                if (turning->scroll)
                    turning->scroll->setTripObserver(
                        [turning](const QPoint &away, const QPoint &back) { turning->crossings.trip(away, back); });
            }
            if (!turning->scroll || !turning->scroll->scrollDown(point, notches))
                turning->failed = true;
        });
        return true;
    };
    scrolling.showAccessibilityWindow
        = [&environment] { environment.showPermissionWindow(PermissionKind::accessibility); };
    scrolling.accessibilityWindowIDs
        = [&environment] { return environment.permissionWindows().windowIDs(PermissionKind::accessibility); };

    ProgramScrolling made;
    made.controller = std::make_unique<ScrollingCapture>(std::move(scrolling));
    made.start = new ScrollingStart(flows, *made.controller, environment, &flows);
    selection.makeTipsPanel = [](int page, std::function<void()> start, std::function<void()> closed) -> QWidget * {
        return new ScrollingTipsPanel(page, std::move(start), std::move(closed));
    };
    return made;
}
