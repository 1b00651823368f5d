#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"

#include <QSet>

// The wheel Auto Scroll turns, and the permission it needs.
class ScrollingInput
{
public:
    virtual ~ScrollingInput() = default;

    // Synthetic input can be posted (XTEST).
    virtual bool canPostInput() = 0;
    // Turns the wheel down by `notches` at the centre of the region and puts the pointer back; false
    // when nothing could be posted.
    virtual bool scrollDown(const CaptureRegion &region, int notches) = 0;
    // The accessibility permission window's X ids while it shows: the grabs leave it out.
    virtual QSet<quint32> accessibilityWindowIDs() = 0;
};
