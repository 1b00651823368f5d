#include "Framewright/Program/ProgramScrolling.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Scrolling/ScrollingCapture.h"
#include "Framewright/Scrolling/ScrollingStart.h"
#include "Framewright/Scrolling/ScrollingTips.h"
#include "Framewright/Scrolling/ScrollingWheel.h"
#include "Framewright/Selection/SelectionController.h"
#include "Platform/Permissions/PermissionProbes.h"
#include "Platform/Screens/ScreenList.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

ProgramScrolling makeProgramScrolling(DesktopEnvironment &environment, CaptureService &capture,
    CapturePlatform &platform, OverlaySelectionController &selection, AreaCaptureFlows &flows)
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
    auto wheel = std::make_shared<ScrollingWheel>(platform, capture.environment().contents);
    scrolling.scrollDown
        = [wheel](const CaptureRegion &region, int notches) { return wheel->scrollDown(region, notches); };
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
