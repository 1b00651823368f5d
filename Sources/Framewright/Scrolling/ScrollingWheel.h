#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"

#include <QThreadPool>

#include <atomic>
#include <memory>

class CapturePlatform;
class PointerWheel;
class ScreenContentList;

// The scrolling capture's wheel steps: the platform's wheel turns down at the middle of the region.
// The wheel turns on a thread of its own: a step waits on the display server twice (for the pointer's
// place, then until the server has taken the events), behind whatever the shared connection is busy
// with, such as the last step's grab. A step that fails is told at the next one; the page that did not
// move meanwhile only gives a frame with nothing new. GUI thread, but for the turns.
class ScrollingWheel
{
public:
    // The wheel is made now, on this thread. The display's place comes from `contents`, the list the
    // grabs plan with, which is read again when the screens change: reading the screens afresh would
    // cost a trip to the server at every step.
    ScrollingWheel(CapturePlatform &platform, ScreenContentList *contents);
    // Waits for a step under way.
    ~ScrollingWheel();
    ScrollingWheel(const ScrollingWheel &) = delete;
    ScrollingWheel &operator=(const ScrollingWheel &) = delete;

    // Sends a step of `notches` on its way; false when the region's display is unknown or the step
    // before failed.
    bool scrollDown(const CaptureRegion &region, int notches);
    // Waits until the steps sent have been taken or refused (tests).
    void waitForSteps();

private:
    std::unique_ptr<PointerWheel> m_wheel; // the turning thread's
    ScreenContentList *m_contents = nullptr;
    std::atomic<bool> m_failed { false };
    // Last, so that it goes first, waiting for a step under way.
    QThreadPool m_thread;
};
