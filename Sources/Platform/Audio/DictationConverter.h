#pragma once

#include "Platform/Audio/DictationAudio.h"

#include <optional>

struct SwrContext;

// Brings microphone buffers into the format the speech engine takes, through libswresample (rate,
// channel mix and sample type). The resampler is kept while the incoming format stays the same and
// made afresh when it changes (the stream moved to another source). Used on the capture thread only.
class DictationConverter
{
public:
    explicit DictationConverter(DictationAudioFormat output);
    ~DictationConverter();
    DictationConverter(const DictationConverter &) = delete;
    DictationConverter &operator=(const DictationConverter &) = delete;

    DictationAudioFormat output() const { return m_output; }

    // The buffer in the output format; the same buffer when it already is in that format; nothing when
    // there is nothing to hand on (no resampler for the formats, a failed conversion, no frames out).
    std::optional<DictationAudioBuffer> convert(const DictationAudioBuffer &input);

    // Room for the frames that one input buffer can give, with some headroom for the filter.
    static int outputCapacity(int inputFrames, int inputRate, int outputRate);

    // How many resamplers this converter has made (tests).
    int resamplersMade() const { return m_made; }

private:
    DictationAudioFormat m_output;
    DictationAudioFormat m_input;
    SwrContext *m_context = nullptr;
    int m_made = 0;
};
