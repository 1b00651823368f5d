#pragma once

#include <QByteArray>

// Interleaved PCM as dictation passes it from the microphone to the speech engine.
enum class DictationSampleType { float32, int16 };

struct DictationAudioFormat
{
    int sampleRate = 0;
    int channels = 0;
    DictationSampleType sampleType = DictationSampleType::float32;

    int bytesPerFrame() const { return channels * (sampleType == DictationSampleType::float32 ? 4 : 2); }
    bool isValid() const { return sampleRate > 0 && channels > 0; }

    friend bool operator==(const DictationAudioFormat &, const DictationAudioFormat &) = default;
};

struct DictationAudioBuffer
{
    DictationAudioFormat format;
    QByteArray samples; // shared, not copied, when a buffer is passed on unchanged

    int frameCount() const
    {
        const int frameBytes = format.bytesPerFrame();
        return frameBytes > 0 ? int(samples.size() / frameBytes) : 0;
    }
    // The samples as floats, or null when they are not floats.
    const float *floatSamples() const
    {
        return format.sampleType == DictationSampleType::float32 ? reinterpret_cast<const float *>(samples.constData())
                                                                 : nullptr;
    }
};
