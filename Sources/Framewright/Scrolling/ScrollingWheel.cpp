/*
 * Turns the wheel at a region's middle without holding up the caller: scrollDown works out the
 * native point, then queues the turn on a one-thread pool that keeps the steps in order.
 */
#include "Framewright/Scrolling/ScrollingWheel.h"

#include "Framewright/Capture/ScreenContentList.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Input/PointerWheel.h"

#include <cmath>

ScrollingWheel::ScrollingWheel(CapturePlatform &platform, ScreenContentList *contents)
    : m_wheel(platform.pointerWheel()), m_contents(contents)
{
    m_thread.setMaxThreadCount(1);
}

ScrollingWheel::~ScrollingWheel()
{
    m_thread.waitForDone();
}

bool ScrollingWheel::scrollDown(const CaptureRegion &region, int notches)
{
    if (!m_contents || !m_wheel)
        return false;
    const CaptureResult<ShareableContent> content = m_contents->current({ region.displayID }, {});
    const ScreenDescription *screen = content.ok() ? content.value().display(region.displayID) : nullptr;
    // Reading the flag clears it too, so one failure refuses one step and the next call tries
    // again.
    if (!screen || m_failed.exchange(false))
        return false;
    // A centre of (100, 50) at scale 2 lies (200, 100) from the display's native origin.
    const QPointF centre = region.rect.center() * screen->scale;
    const QPoint point
        = screen->nativeGeometry.topLeft() + QPoint(int(std::lround(centre.x())), int(std::lround(centre.y())));
    m_thread.start([this, point, notches] {
        if (!m_wheel->scrollDown(point, notches))
            m_failed = true;
    });
    return true;
}

void ScrollingWheel::waitForSteps()
{
    m_thread.waitForDone();
}
