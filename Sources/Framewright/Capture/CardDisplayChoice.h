#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"

// The display a quick-access card of a capture goes to.
class CardDisplayChoice
{
public:
    virtual ~CardDisplayChoice() = default;

    // The region's own display when it is connected, else the one under the pointer.
    virtual quint32 cardDisplay(const CaptureRegion &region) = 0;
};
