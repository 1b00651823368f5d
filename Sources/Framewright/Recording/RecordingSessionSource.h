#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "Platform/Recording/RecordingOptions.h"
#include "Platform/Recording/RecordingSession.h"

#include <memory>
#include <variant>

// Where a take's sessions come from: the real screen recorder in the program, a fake in the tests.
class RecordingSessionSource
{
public:
    using Made = std::variant<std::unique_ptr<RecordingSession>, RecordingError>;

    virtual ~RecordingSessionSource() = default;

    // Readies what a session needs, off the GUI thread, while the count runs.
    virtual void prepare() = 0;
    virtual Made make(const CaptureRegion &region, const RecordingOptions &options) = 0;
};
