#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"

#include <QList>
#include <QRectF>

#include <optional>

// Where a scrolling capture's region lies on the desktop, for the panel's place and the panels set
// aside. All in Qt points.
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
};
