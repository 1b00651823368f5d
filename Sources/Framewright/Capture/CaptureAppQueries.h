#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Library/CaptureApp.h"

#include <functional>
#include <optional>

// A lookup readied on the GUI thread, where the displays are read, to be run on any thread: it reads the
// window list from the X server, which answers late while it is busy.
using CaptureAppQuery = std::function<std::optional<CaptureApp>()>;

// The application a captured region shows, as queries readied on the GUI thread and run on a worker.
class CaptureAppQueries
{
public:
    virtual ~CaptureAppQueries() = default;

    // Of the window that owns most of the area.
    virtual CaptureAppQuery areaQuery(const CaptureRegion &region) const = 0;
    // Of a whole display, the frontmost application's window preferred.
    virtual CaptureAppQuery screenQuery(const CaptureRegion &region) const = 0;
};
