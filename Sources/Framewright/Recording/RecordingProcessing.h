#pragma once

#include "Framewright/Recording/GIFMaker.h"
#include "Platform/Recording/AudioMixdown.h"

#include <optional>

struct RecordingSettings;

// The work on a finished movie: both calls block, and a take makes them away from the GUI thread, so
// they must be safe on any thread.
class RecordingProcessing
{
public:
    virtual ~RecordingProcessing() = default;

    virtual std::optional<AudioMixdownError> mixdown(const QString &movie, int channels) const = 0;
    virtual GIFMaker::Result makeGIF(const QString &movie, const RecordingSettings &settings) const = 0;
};
