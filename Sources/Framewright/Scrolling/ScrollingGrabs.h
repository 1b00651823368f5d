#pragma once

#include "Framewright/Capture/CaptureError.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"

#include <QFuture>
#include <QImage>
#include <QSet>

// Where a scrolling capture's frames come from.
class ScrollingGrabs
{
public:
    virtual ~ScrollingGrabs() = default;

    // One still of the region without the cursor, leaving out the given windows of ours.
    virtual QFuture<CaptureResult<QImage>> capture(const CaptureRegion &region, const QSet<quint32> &excluded) = 0;
};
