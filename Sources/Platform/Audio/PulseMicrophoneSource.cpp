#include "Platform/Audio/PulseMicrophoneSource.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pulse/pulseaudio.h>

struct PulseMicrophoneSource::State
{
    PulseMicrophoneSource *owner = nullptr;
    BufferHandler handler;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    bool recording = false; // the stream became ready; main-loop thread only
    bool reported = false; // a failure was posted; main-loop thread only

    // Signals leave the main-loop thread as queued calls. The owner stops the loop before it goes, and
    // its destruction drops calls still queued for it.
    void postStarted()
    {
        QMetaObject::invokeMethod(
            owner, [source = owner] { emit source->started(); }, Qt::QueuedConnection);
    }

    void postFailure(const DictationFailure &failure)
    {
        if (reported)
            return;
        reported = true;
        QMetaObject::invokeMethod(
            owner, [source = owner, failure] { emit source->failed(failure); }, Qt::QueuedConnection);
    }

    DictationFailure serverFailure() const
    {
        const int error = pa_context_errno(context);
        if (error == PA_ERR_ACCESS)
            return DictationFailure::microphoneRefused();
        return DictationFailure::other(QString::fromUtf8(pa_strerror(error)));
    }

    static void contextStateChanged(pa_context *context, void *userdata)
    {
        auto *state = static_cast<State *>(userdata);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            if (pa_operation *operation = pa_context_get_server_info(context, &State::serverInfo, state))
                pa_operation_unref(operation);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            state->postFailure(state->serverFailure());
            break;
        default:
            break;
        }
    }

    static void serverInfo(pa_context *context, const pa_server_info *info, void *userdata)
    {
        auto *state = static_cast<State *>(userdata);
        if (!info || !info->default_source_name || !*info->default_source_name) {
            state->postFailure(DictationError::noMicrophone);
            return;
        }
        if (pa_operation *operation
            = pa_context_get_source_info_by_name(context, info->default_source_name, &State::sourceInfo, state))
            pa_operation_unref(operation);
        else
            state->postFailure(DictationError::noMicrophone);
    }

    static void sourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
    {
        auto *state = static_cast<State *>(userdata);
        if (eol < 0) {
            state->postFailure(DictationError::noMicrophone);
            return;
        }
        if (state->stream)
            return;
        if (eol > 0) {
            // The list ended without the default source in it.
            state->postFailure(DictationError::noMicrophone);
            return;
        }
        // A monitor only repeats what the computer plays: dictating from it would hear no voice.
        if (!info || info->monitor_of_sink != PA_INVALID_INDEX) {
            state->postFailure(DictationError::noMicrophone);
            return;
        }
        state->connectStream(*info);
    }

    void connectStream(const pa_source_info &source)
    {
        pa_sample_spec spec {};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = source.sample_spec.rate;
        spec.channels = source.sample_spec.channels;
        if (!pa_sample_spec_valid(&spec)) {
            postFailure(DictationError::noMicrophone);
            return;
        }
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
        stream = pa_stream_new_with_proplist(context, "Dictation", &spec, nullptr, properties);
        pa_proplist_free(properties);
        if (!stream) {
            postFailure(serverFailure());
            return;
        }
        pa_stream_set_state_callback(stream, &State::streamStateChanged, this);
        pa_stream_set_read_callback(stream, &State::readable, this);
        pa_buffer_attr attributes {};
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(-1);
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(fragmentFrames * pa_frame_size(&spec));
        if (pa_stream_connect_record(stream, source.name, &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            postFailure(serverFailure());
    }

    static void streamStateChanged(pa_stream *stream, void *userdata)
    {
        auto *state = static_cast<State *>(userdata);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            if (!state->recording) {
                state->recording = true;
                state->postStarted();
            }
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            state->postFailure(state->serverFailure());
            break;
        default:
            break;
        }
    }

    static void readable(pa_stream *stream, size_t, void *userdata)
    {
        auto *state = static_cast<State *>(userdata);
        // The format is read for every fragment, so a change reaches the converter with the first
        // buffer in it.
        const pa_sample_spec *spec = pa_stream_get_sample_spec(stream);
        DictationAudioBuffer buffer;
        buffer.format.sampleRate = int(spec->rate);
        buffer.format.channels = int(spec->channels);
        buffer.format.sampleType = DictationSampleType::float32;
        const void *data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole (no data, some bytes) carries no samples: it is dropped.
            if (data && spec->format == PA_SAMPLE_FLOAT32LE) {
                buffer.samples = QByteArray(static_cast<const char *>(data), qsizetype(bytes));
                state->handler(buffer);
            }
            pa_stream_drop(stream);
        }
    }
};

PulseMicrophoneSource::PulseMicrophoneSource(QObject *parent)
    : DictationAudioSource(parent), d(std::make_unique<State>())
{
    d->owner = this;
}

PulseMicrophoneSource::~PulseMicrophoneSource()
{
    stop();
}

void PulseMicrophoneSource::start(BufferHandler handler)
{
    if (d->loop)
        return;
    d->handler = std::move(handler);
    d->loop = pa_threaded_mainloop_new();
    if (!d->loop) {
        d->postFailure(DictationFailure::other(QStringLiteral("The sound system could not be reached.")));
        return;
    }
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Lumatrope");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.quillmoor.framewright");
    d->context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(d->loop), "Lumatrope", properties);
    pa_proplist_free(properties);
    if (!d->context) {
        d->postFailure(DictationFailure::other(QStringLiteral("The sound system could not be reached.")));
        return;
    }
    pa_context_set_state_callback(d->context, &State::contextStateChanged, d.get());
    // No autospawn: where no sound server runs there is no microphone either.
    if (pa_context_connect(d->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        d->postFailure(d->serverFailure());
        return;
    }
    pa_threaded_mainloop_start(d->loop);
}

void PulseMicrophoneSource::stop()
{
    if (!d->loop)
        return;
    // Once the loop's thread has ended, neither the handler nor a state callback runs again.
    pa_threaded_mainloop_stop(d->loop);
    if (d->stream) {
        pa_stream_set_state_callback(d->stream, nullptr, nullptr);
        pa_stream_set_read_callback(d->stream, nullptr, nullptr);
        pa_stream_disconnect(d->stream);
        pa_stream_unref(d->stream);
        d->stream = nullptr;
    }
    if (d->context) {
        pa_context_set_state_callback(d->context, nullptr, nullptr);
        pa_context_disconnect(d->context);
        pa_context_unref(d->context);
        d->context = nullptr;
    }
    pa_threaded_mainloop_free(d->loop);
    d->loop = nullptr;
    d->handler = {};
    // What the loop posted before it ended is no longer wanted.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}
