#pragma once

// A playback stream kept running on silence, so that a tone asked for starts at a moment that can be
// told: the stream's latency when the tone's first sample is written says when the sink plays it.
// A stream made on demand (as the interface sounds are) starts after an unknown connection and
// pre-buffering delay, which would be measured as the recorder's error.

#include <pulse/pulseaudio.h>

#include <QtGlobal>

#include <atomic>
#include <cmath>
#include <ctime>
#include <vector>

class TonePlayer
{
public:
    static constexpr int sampleRate = 48000;

    TonePlayer()
    {
        m_loop = pa_threaded_mainloop_new();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "bench tone");
        pa_context_set_state_callback(m_context, &TonePlayer::contextChanged, this);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_start(m_loop);
    }
    ~TonePlayer()
    {
        pa_threaded_mainloop_stop(m_loop);
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_free(m_loop);
    }
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    bool isRunning() const { return m_running; }

    // Starts a second of 880 Hz at the next write. onsetNs() is filled once the tone's first sample
    // is written: the moment (CLOCK_MONOTONIC) the sink plays it.
    void start()
    {
        m_onsetNs = -1;
        ++m_requests;
    }
    qint64 onsetNs() const { return m_onsetNs; }

    static qint64 nowNs()
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

private:
    static void contextChanged(pa_context *context, void *userdata)
    {
        auto *self = static_cast<TonePlayer *>(userdata);
        if (pa_context_get_state(context) != PA_CONTEXT_READY || self->m_stream)
            return;
        const pa_sample_spec spec { PA_SAMPLE_S16LE, sampleRate, 1 };
        self->m_stream = pa_stream_new(context, "bench tone", &spec, nullptr);
        pa_stream_set_write_callback(self->m_stream, &TonePlayer::writable, self);
        // A short buffer keeps the stream's latency small and its estimate close.
        pa_buffer_attr attributes {};
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(pa_usec_to_bytes(20 * PA_USEC_PER_MSEC, &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(pa_usec_to_bytes(5 * PA_USEC_PER_MSEC, &spec));
        attributes.fragsize = uint32_t(-1);
        pa_stream_connect_playback(self->m_stream, nullptr, &attributes,
            pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE),
            nullptr, nullptr);
    }

    static void writable(pa_stream *stream, size_t bytes, void *userdata)
    {
        auto *self = static_cast<TonePlayer *>(userdata);
        self->m_running = true;
        std::vector<qint16> samples(bytes / 2, 0);
        const int requests = self->m_requests;
        if (requests != self->m_served) {
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
                self->m_served = requests;
                self->m_toneAt = 0;
                self->m_onsetNs = nowNs() + (negative ? -qint64(latency) : qint64(latency)) * 1000;
            }
        }
        if (self->m_toneAt >= 0) {
            for (qint16 &sample : samples) {
                if (self->m_toneAt >= sampleRate)
                    break;
                sample = qint16(16000 * std::sin(2 * M_PI * 880 * double(self->m_toneAt++) / sampleRate));
            }
        }
        pa_stream_write(stream, samples.data(), samples.size() * 2, nullptr, 0, PA_SEEK_RELATIVE);
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::atomic<bool> m_running { false };
    std::atomic<int> m_requests { 0 };
    int m_served = 0; // loop thread only
    qint64 m_toneAt = -1; // next sample of the tone; loop thread only
    std::atomic<qint64> m_onsetNs { -1 };
};
