/*
 * Puts the scrolling capture together from a desktop adapter, a controller over it and a start on
 * the area flows. What the controller wants in return, such as frame buffers or the permission
 * window, arrives as signals that are wired here.
 */
#include "Framewright/Program/ProgramScrolling.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Program/ProgramScrollingDesktop.h"
#include "Framewright/Scrolling/ScrollingCapture.h"
#include "Framewright/Scrolling/ScrollingStart.h"

#include <memory>

ProgramScrolling makeProgramScrolling(
    DesktopEnvironment &environment, CaptureService &capture, CapturePlatform &platform, AreaCaptureFlows &flows)
{
    // The desktop adapter goes with the controller it serves.
    auto *desktop = new ProgramScrollingDesktop(capture, platform, environment.permissionWindows());
    ProgramScrolling made;
    // One adapter fills all three places because it implements the grabs, the screens and the
    // input alike.
    made.controller = std::make_unique<ScrollingCapture>(*desktop, *desktop, *desktop);
    desktop->setParent(made.controller.get());
    ScrollingCapture *controller = made.controller.get();
    QObject::connect(controller, &ScrollingCapture::frameBuffersWanted, controller,
        [&capture](int framesHeld) { capture.keepFrameBuffers(framesHeld); });
    QObject::connect(controller, &ScrollingCapture::spareFrameBufferWanted, controller,
        [&capture] { capture.prepareSpareFrameBuffer(); });
    QObject::connect(controller, &ScrollingCapture::accessibilityWindowWanted, controller,
        [&environment] { environment.showPermissionWindow(PermissionKind::accessibility); });
    // The start is built over the controller itself, whose address does not change when the caller
    // moves made.controller elsewhere.
    made.start = new ScrollingStart(flows, *made.controller, environment, &flows);
    return made;
}
