#include "Platform/Audio/PulseRecordStream.h"

#include "Platform/Audio/PulseContext.h"

#include <pulse/pulseaudio.h>

#include <time.h>

namespace {

constexpr qint64 nsPerSecond = 1'000'000'000;
// A measured time this far off the sample count means the stream really jumped.
constexpr qint64 clockResetNs = 60'000'000;
constexpr int fragmentMs = 10;

qint64 monotonicNow()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * nsPerSecond + now.tv_nsec;
}

} // namespace

PulseRecordStream::PulseRecordStream(
    std::shared_ptr<PulseContext> pulse, QByteArray source, int channels, Listener *listener)
    : m_pulse(std::move(pulse))
    , m_source(std::move(source))
    , m_channels(channels == 1 ? 1 : 2)
    , m_listener(listener)
    , m_clock(sampleRate, clockResetNs)
{ }

PulseRecordStream::~PulseRecordStream()
{
    stop();
}

bool PulseRecordStream::start(QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_pulse)
        return fail(QStringLiteral("No sound server is running."));
    PulseContext::Lock lock(*m_pulse);
    if (m_stream)
        return true;
    if (!m_pulse->isReady())
        return fail(QStringLiteral("The sound server went away."));
    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = sampleRate;
    spec.channels = uint8_t(m_channels);
    pa_channel_map map {};
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    m_stream = pa_stream_new(m_pulse->context(), "Recording", &spec, &map);
    if (!m_stream)
        return fail(QString::fromUtf8(pa_strerror(pa_context_errno(m_pulse->context()))));
    pa_stream_set_read_callback(m_stream, &PulseRecordStream::readable, this);
    pa_stream_set_state_callback(m_stream, &PulseRecordStream::stateChanged, this);
    pa_stream_set_moved_callback(m_stream, &PulseRecordStream::moved, this);
    pa_buffer_attr attributes {};
    attributes.maxlength = uint32_t(-1);
    attributes.fragsize = uint32_t(pa_usec_to_bytes(pa_usec_t(fragmentMs) * PA_USEC_PER_MSEC, &spec));
    attributes.tlength = attributes.prebuf = attributes.minreq = uint32_t(-1);
    const auto flags
        = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(m_stream, m_source.constData(), &attributes, flags) < 0) {
        const QString reason = QString::fromUtf8(pa_strerror(pa_context_errno(m_pulse->context())));
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        return fail(reason);
    }
    return true;
}

void PulseRecordStream::stop()
{
    if (!m_pulse)
        return;
    PulseContext::Lock lock(*m_pulse);
    if (!m_stream)
        return;
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseRecordStream::readable(pa_stream *stream, size_t, void *userdata)
{
    auto *self = static_cast<PulseRecordStream *>(userdata);
    const size_t frameBytes = sizeof(float) * size_t(self->m_channels);
    for (;;) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        const qint64 frames = qint64(bytes / frameBytes);
        if (self->m_failed) {
            // The device is gone; what the server now sends is someone else's sound.
        } else if (!data) {
            // A hole: time passed without data.
            self->m_clock.skip(frames);
        } else if (frames > 0) {
            // For a record stream the latency runs from the capture of the oldest unread frame, which
            // is the first frame of this chunk.
            pa_usec_t latency = 0;
            int negative = 0;
            qint64 measured = monotonicNow();
            if (pa_stream_get_latency(stream, &latency, &negative) == 0)
                measured += negative ? qint64(latency) * 1000 : -qint64(latency) * 1000;
            const qint64 time = self->m_clock.place(measured, frames);
            self->m_listener->samplesArrived(static_cast<const float *>(data), frames, time);
        }
        pa_stream_drop(stream);
    }
}

void PulseRecordStream::moved(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<PulseRecordStream *>(userdata);
    // The server moves streams of a vanished source to another one. A named device that went away is
    // lost for this recording; the default monitor simply follows the new default output.
    const char *device = pa_stream_get_device_name(stream);
    if (self->m_failed || self->m_source == defaultMonitor || (device && self->m_source == device))
        return;
    self->m_failed = true;
    self->m_listener->streamFailed(QStringLiteral("The device went away."));
}

void PulseRecordStream::stateChanged(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<PulseRecordStream *>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && !self->m_failed) {
        self->m_failed = true;
        const QString reason = QString::fromUtf8(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        self->m_listener->streamFailed(reason);
    }
}
