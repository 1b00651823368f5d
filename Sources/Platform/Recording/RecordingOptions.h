#pragma once

#include "FramewrightCore/Settings/RecordingSettings.h"
#include "Platform/Recording/CaptureDevices.h"

#include <functional>
#include <optional>

// How one take is recorded, fixed for the whole take and carried into a restart. A GIF take never
// records sound, never mixes and is never scaled; a microphone is used only when the finder gives one,
// which is where whoever builds the options decides whether the user allowed it.
struct RecordingOptions
{
    // The microphone a video take with the microphone on would record from: none when it may not be
    // used or none is present. Asked only when needed.
    using MicrophoneFinder = std::function<std::optional<CaptureDevice>(const std::optional<QString> &id)>;

    RecordingOptions(const RecordingSettings &settings, RecordingFormat format, const MicrophoneFinder &findMicrophone);

    RecordingSettings settings;
    RecordingFormat format = RecordingFormat::video;
    int fps = 30;
    bool showCursor = true;
    bool captureSystemAudio = false;
    LargestSize largestSize = LargestSize::original;
    bool retinaAt1x = false;
    bool showControls = true;
    bool showTimeInMenuBar = true;
    bool dimOutside = true;
    bool countdown = false;
    std::optional<CaptureDevice> microphone;
    int audioChannels = 2;
    bool mixToOneTrack = false;
};
