/*
 * Converts one buffer at a time through a libswresample context that convert() makes when first
 * needed and keeps while the incoming format stays the same. Buffers already in the output format
 * bypass it. The context carries filter state from one buffer to the next, so buffers must come in
 * stream order.
 */
#include "Platform/Audio/DictationConverter.h"

#include "Platform/Media/FfmpegLibrary.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cmath>

namespace {

// Both are interleaved formats, so convert() needs just one data pointer for each side.
AVSampleFormat sampleFormat(DictationSampleType type)
{
    return type == DictationSampleType::float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
}

SwrContext *makeResampler(const DictationAudioFormat &from, const DictationAudioFormat &to)
{
    // The library has to be loaded before the first FFmpeg call below.
    if (!from.isValid() || !to.isValid() || !ffmpegLibrary().load())
        return nullptr;
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, from.channels);
    av_channel_layout_default(&outLayout, to.channels);
    SwrContext *context = nullptr;
    const int made = swr_alloc_set_opts2(&context, &outLayout, sampleFormat(to.sampleType), to.sampleRate, &inLayout,
        sampleFormat(from.sampleType), from.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || !context)
        return nullptr;
    if (swr_init(context) < 0) {
        swr_free(&context);
        return nullptr;
    }
    return context;
}

} // namespace

DictationConverter::DictationConverter(DictationAudioFormat output) : m_output(output)
{ }

DictationConverter::~DictationConverter()
{
    // A converter that never converted has not loaded FFmpeg, and need not load it now.
    if (m_context)
        swr_free(&m_context);
}

int DictationConverter::outputCapacity(int inputFrames, int inputRate, int outputRate)
{
    if (inputRate <= 0)
        return 0;
    // 480 frames from 44100 to 16000 Hz give 174.15, rounded up to 175, plus 16 makes 191. The
    // double keeps the product from overflowing an int.
    return int(std::ceil(double(outputRate) * inputFrames / inputRate)) + 16;
}

std::optional<DictationAudioBuffer> DictationConverter::convert(const DictationAudioBuffer &input)
{
    if (input.format == m_output)
        return input;
    // An empty buffer would only drain what the filter holds back.
    if (input.frameCount() == 0)
        return std::nullopt;
    if (!m_context || input.format != m_input) {
        swr_free(&m_context);
        m_input = input.format;
        m_context = makeResampler(input.format, m_output);
        if (m_context)
            ++m_made;
    }
    // With no context kept, the next buffer tries to make one again.
    if (!m_context)
        return std::nullopt;
    const int frames = input.frameCount();
    const int capacity = outputCapacity(frames, input.format.sampleRate, m_output.sampleRate);
    DictationAudioBuffer converted;
    converted.format = m_output;
    converted.samples.resize(qsizetype(capacity) * m_output.bytesPerFrame());
    auto *out = reinterpret_cast<uint8_t *>(converted.samples.data());
    const auto *in = reinterpret_cast<const uint8_t *>(input.samples.constData());
    // Returns frames per channel, not bytes; 0 is possible while the filter is still holding
    // samples back.
    const int made = swr_convert(m_context, &out, capacity, &in, frames);
    if (made <= 0)
        return std::nullopt;
    // Cuts the unused headroom, so frameCount() gives the real number of frames.
    converted.samples.truncate(qsizetype(made) * m_output.bytesPerFrame());
    return converted;
}
