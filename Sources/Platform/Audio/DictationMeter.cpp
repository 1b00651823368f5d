/*
 * Turns the RMS of a buffer's first channel into a display level and limits how often one is
 * reported.
 */
#include "Platform/Audio/DictationMeter.h"

#include <algorithm>
#include <cmath>

std::optional<double> DictationMeter::level(const DictationAudioBuffer &buffer)
{
    const float *samples = buffer.floatSamples();
    const int frames = buffer.frameCount();
    if (!samples || frames == 0)
        return std::nullopt;
    const int stride = buffer.format.channels;
    float sum = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const float sample = samples[frame * stride];
        sum += sample * sample;
    }
    const double rms = std::sqrt(double(sum / float(frames)));
    // The floor stands for -100 dB and keeps silence away from log10(0).
    const double decibels = 20 * std::log10(std::max(rms, 0.00001));
    // An RMS of 0.1 is -20 dB, so the level is 30 / 40 = 0.75.
    return std::clamp((decibels + 50) / 40, 0.0, 1.0);
}

std::optional<double> DictationMeter::measure(const DictationAudioBuffer &buffer, double now)
{
    if (m_lastReport && now - *m_lastReport < reportInterval)
        return std::nullopt;
    const std::optional<double> measured = level(buffer);
    if (measured)
        m_lastReport = now;
    return measured;
}
