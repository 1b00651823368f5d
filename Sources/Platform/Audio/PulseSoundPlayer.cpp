#include "Platform/Audio/PulseSoundPlayer.h"

#include <pulse/pulseaudio.h>

#include <map>

namespace {

constexpr double targetLatencySeconds = 0.02;

} // namespace

struct PulseSoundPlayer::State
{
    struct Voice
    {
        State *owner = nullptr;
        int id = 0;
        pa_stream *stream = nullptr;
        PcmClip clip;
        bool pending = false; // asked for while the context was not ready
        int started = 0;
    };

    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    std::map<int, std::unique_ptr<Voice>> voices; // guarded by the main-loop lock

    Voice &voice(int id)
    {
        auto &entry = voices[id];
        if (!entry) {
            entry = std::make_unique<Voice>();
            entry->owner = this;
            entry->id = id;
        }
        return *entry;
    }

    static void releaseStream(Voice &voice)
    {
        if (!voice.stream)
            return;
        pa_stream_set_state_callback(voice.stream, nullptr, nullptr);
        pa_stream_disconnect(voice.stream);
        pa_stream_unref(voice.stream);
        voice.stream = nullptr;
    }

    void start(Voice &voice)
    {
        releaseStream(voice);
        if (!voice.clip.isValid())
            return;
        pa_sample_spec spec {};
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = uint32_t(voice.clip.sampleRate);
        spec.channels = uint8_t(voice.clip.channels);
        if (!pa_sample_spec_valid(&spec))
            return;
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        voice.stream = pa_stream_new_with_proplist(context, "Interface sound", &spec, nullptr, properties);
        pa_proplist_free(properties);
        if (!voice.stream)
            return;
        pa_stream_set_state_callback(voice.stream, &State::streamStateChanged, &voice);
        pa_buffer_attr attributes {};
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(targetLatencySeconds * PA_USEC_PER_SEC), &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        if (pa_stream_connect_playback(voice.stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
            < 0)
            releaseStream(voice);
    }

    static void streamStateChanged(pa_stream *stream, void *userdata)
    {
        auto *voice = static_cast<Voice *>(userdata);
        if (voice->stream != stream)
            return;
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: {
            const QByteArray &samples = voice->clip.samples;
            if (pa_stream_write(stream, samples.constData(), size_t(samples.size()), nullptr, 0, PA_SEEK_RELATIVE)
                == 0) {
                ++voice->started;
                pa_operation *drain = pa_stream_drain(stream, &State::drained, voice);
                if (drain)
                    pa_operation_unref(drain);
            }
            break;
        }
        case PA_STREAM_FAILED:
            releaseStream(*voice);
            break;
        default:
            break;
        }
    }

    // A finished sound gives its stream back, so that an idle stream does not keep the sink awake.
    static void drained(pa_stream *stream, int success, void *userdata)
    {
        auto *voice = static_cast<Voice *>(userdata);
        if (success && voice->stream == stream)
            releaseStream(*voice);
    }

    static void contextStateChanged(pa_context *context, void *userdata)
    {
        auto *state = static_cast<State *>(userdata);
        if (pa_context_get_state(context) == PA_CONTEXT_READY) {
            for (auto &[id, voice] : state->voices) {
                if (voice->pending) {
                    voice->pending = false;
                    state->start(*voice);
                }
            }
        }
        pa_threaded_mainloop_signal(state->loop, 0);
    }
};

PulseSoundPlayer::PulseSoundPlayer() : d(std::make_unique<State>())
{
    d->loop = pa_threaded_mainloop_new();
    if (!d->loop)
        return;
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Lumatrope");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.quillmoor.framewright");
    d->context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(d->loop), "Lumatrope", properties);
    pa_proplist_free(properties);
    if (!d->context)
        return;
    pa_context_set_state_callback(d->context, &State::contextStateChanged, d.get());
    // No autospawn: where no sound server runs, the application stays silent rather than start one.
    if (pa_context_connect(d->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    pa_threaded_mainloop_start(d->loop);
}

PulseSoundPlayer::~PulseSoundPlayer()
{
    if (!d->loop)
        return;
    pa_threaded_mainloop_stop(d->loop);
    for (auto &[id, voice] : d->voices)
        State::releaseStream(*voice);
    if (d->context) {
        pa_context_set_state_callback(d->context, nullptr, nullptr);
        pa_context_disconnect(d->context);
        pa_context_unref(d->context);
    }
    pa_threaded_mainloop_free(d->loop);
}

void PulseSoundPlayer::play(int voiceId, const PcmClip &clip)
{
    if (!d->loop || !d->context || !clip.isValid())
        return;
    pa_threaded_mainloop_lock(d->loop);
    State::Voice &voice = d->voice(voiceId);
    voice.clip = clip;
    switch (pa_context_get_state(d->context)) {
    case PA_CONTEXT_READY:
        voice.pending = false;
        d->start(voice);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        break;
    default:
        voice.pending = true;
        break;
    }
    pa_threaded_mainloop_unlock(d->loop);
}

bool PulseSoundPlayer::isConnected() const
{
    if (!d->loop || !d->context)
        return false;
    pa_threaded_mainloop_lock(d->loop);
    const bool ready = pa_context_get_state(d->context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(d->loop);
    return ready;
}

int PulseSoundPlayer::startedCount(int voiceId) const
{
    if (!d->loop)
        return 0;
    pa_threaded_mainloop_lock(d->loop);
    const auto it = d->voices.find(voiceId);
    const int count = it == d->voices.end() ? 0 : it->second->started;
    pa_threaded_mainloop_unlock(d->loop);
    return count;
}
