#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"

#include <QList>
#include <QRectF>

#include <functional>
#include <optional>

class QObject;

// Where a scrolling capture's region lies on the desktop, for the panel's place and the panels set
// aside, and when the display has shown what was asked of it. All in Qt points.
class ScrollingScreens
{
public:
    virtual ~ScrollingScreens() = default;

    // The region on the desktop; nothing when its display is gone.
    virtual std::optional<QRectF> area(const CaptureRegion &region) = 0;
    // The visible frame of the region's screen; nothing when its display is gone.
    virtual std::optional<QRectF> visibleFrame(const CaptureRegion &region) = 0;
    // The visible frames of the other screens.
    virtual QList<QRectF> otherScreens(const CaptureRegion &region) = 0;
    // Runs `work` on a later turn of the event loop, once the display server has handled everything
    // asked of it so far (or after a short deadline), and not at all once `context` is gone.
    virtual void whenCaughtUp(QObject *context, std::function<void()> work) = 0;
};
