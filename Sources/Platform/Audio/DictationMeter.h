#pragma once

#include "Platform/Audio/DictationAudio.h"

#include <optional>

// The input level shown while dictating, from 0 at -50 dBFS and below to 1 at -10 dBFS and above,
// linear in decibels between; at most one level per reporting interval. Used on the capture thread only.
class DictationMeter
{
public:
    static constexpr double reportInterval = 0.08;

    // The level of channel 0 of one buffer; nothing for a buffer without float samples or frames.
    static std::optional<double> level(const DictationAudioBuffer &buffer);

    // The level to report for a buffer that arrives at `now` (seconds on a monotonic clock), or nothing
    // while the last report is younger than the interval. A buffer without a level keeps the window.
    std::optional<double> measure(const DictationAudioBuffer &buffer, double now);

private:
    std::optional<double> m_lastReport;
};
