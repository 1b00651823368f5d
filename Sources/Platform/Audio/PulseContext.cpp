/*
 * Connects to PulseAudio over a threaded main loop and turns its asynchronous queries into
 * blocking calls. A caller takes the lock, starts an operation and sits in wait(), which lets go
 * of the lock while it sleeps; the callback on the loop's thread stores the answer and calls
 * signal(). connect() waits in the same way for the context to become ready. The lock must not be
 * taken from a callback, which already runs with it held.
 */
#include "Platform/Audio/PulseContext.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace {

bool finalState(pa_context_state_t state)
{
    return state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

// The user data is the loop itself, as connect() passes it. This signal also wakes a wait() when
// the connection is lost.
void contextStateChanged(pa_context *, void *userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(userdata), 0);
}

} // namespace

std::shared_ptr<PulseContext> PulseContext::connect(const char *clientName, int timeoutMs)
{
    // Owned from the start, so each early return below lets the destructor clean up whatever has
    // been made so far.
    std::shared_ptr<PulseContext> pulse(new PulseContext);
    pulse->m_loop = pa_threaded_mainloop_new();
    if (!pulse->m_loop)
        return nullptr;
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Lumatrope");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.quillmoor.framewright");
    pulse->m_context
        = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(pulse->m_loop), clientName, properties);
    pa_proplist_free(properties);
    if (!pulse->m_context)
        return nullptr;
    // Set before connecting and before the thread starts, so no state change goes unseen.
    pa_context_set_state_callback(pulse->m_context, contextStateChanged, pulse->m_loop);
    if (pa_context_connect(pulse->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return nullptr;
    if (pa_threaded_mainloop_start(pulse->m_loop) < 0)
        return nullptr;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Declared after `pulse`, so on a failed return the lock is released first; the destructor
    // stops the loop, which must not happen with the lock held.
    Lock lock(*pulse);
    // The wait is woken by state changes; a server that never answers is caught by the deadline, which
    // a timed event wakes us for.
    pa_time_event *wake = pa_context_rttime_new(
        pulse->m_context, pa_rtclock_now() + pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC,
        [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(userdata), 0);
        },
        pulse->m_loop);
    // A wake-up says only that something happened, so the state and the deadline are tested again
    // each time.
    while (!finalState(pa_context_get_state(pulse->m_context)) && std::chrono::steady_clock::now() < deadline)
        pa_threaded_mainloop_wait(pulse->m_loop);
    if (wake)
        pa_threaded_mainloop_get_api(pulse->m_loop)->time_free(wake);
    if (pa_context_get_state(pulse->m_context) != PA_CONTEXT_READY)
        return nullptr;
    return pulse;
}

PulseContext::~PulseContext()
{
    // Once the thread has stopped no callback can run, so the rest needs no lock.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        // Disconnecting changes the state, which would otherwise call back during the teardown.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    // Freed last, because the context works through this loop's API.
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

bool PulseContext::isReady() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

PulseContext::Lock::Lock(const PulseContext &pulse) : m_loop(pulse.m_loop)
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseContext::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseContext::wait(pa_operation *operation) const
{
    if (!operation)
        return;
    // The loop's signal is shared, so a wake-up may belong to something else. Testing isReady()
    // ends the wait if the server goes away before the operation finishes.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && isReady())
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(operation);
}

void PulseContext::signal() const
{
    pa_threaded_mainloop_signal(m_loop, 0);
}

namespace PulseSources {
namespace {

// Lives on the stack of the function that waits; the callbacks fill it on the loop's thread while
// that function sleeps in wait().
struct Listing
{
    const PulseContext *pulse = nullptr;
    QList<PulseSource> sources;
    QByteArray defaultSource;
};

void sourceListed(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *listing = static_cast<Listing *>(userdata);
    // The callback runs once for each source and then once more with `eol` set, at the end or on
    // an error; only that last call wakes the waiter.
    if (eol || !info) {
        listing->pulse->signal();
        return;
    }
    PulseSource source;
    // Copied, because `info` is valid only during the callback.
    source.name = QByteArray(info->name);
    source.description = QString::fromUtf8(info->description ? info->description : info->name);
    source.index = info->index;
    source.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    listing->sources.append(source);
}

void serverListed(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *listing = static_cast<Listing *>(userdata);
    if (info && info->default_source_name)
        listing->defaultSource = QByteArray(info->default_source_name);
    listing->pulse->signal();
}

} // namespace

QList<PulseSource> list(const PulseContext &pulse)
{
    Listing listing;
    listing.pulse = &pulse;
    PulseContext::Lock lock(pulse);
    // Tested under the lock, so the state cannot change between the test and the request.
    if (pulse.isReady())
        pulse.wait(pa_context_get_source_info_list(pulse.context(), sourceListed, &listing));
    return listing.sources;
}

QByteArray defaultSource(const PulseContext &pulse)
{
    Listing listing;
    listing.pulse = &pulse;
    PulseContext::Lock lock(pulse);
    if (pulse.isReady())
        pulse.wait(pa_context_get_server_info(pulse.context(), serverListed, &listing));
    return listing.defaultSource;
}

} // namespace PulseSources
