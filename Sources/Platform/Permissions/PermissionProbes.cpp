/*
 * Finds out what the session offers by asking the X server, the PulseAudio server and the device
 * files, keeping no result between calls. The X probes each open a connection and look for an
 * extension. The sound probes share askSoundServer, which runs a main loop of its own on the
 * calling thread: contextChanged asks for the server's description, serverDescribed then asks for
 * the sources, and sourceListed collects them in an AudioProbe. The loop ends when that chain is
 * done, has failed or runs out of time.
 */
#include "Platform/Permissions/PermissionProbes.h"

#include "Platform/X11/XcbConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <pulse/pulseaudio.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace PermissionProbes {
namespace {

std::shared_ptr<XcbConnection> connectToDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    return XcbConnection::open();
}

bool hasExtension(xcb_connection_t *c, xcb_extension_t *extension)
{
    // The reply belongs to the connection's cache and must not be freed here. It is null when the
    // connection has failed.
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

// The state handed to each callback as its user data. It lives on the caller's stack and needs no
// lock, because the callbacks run inside the loop on the same thread. "done" ends the wait for
// whatever reason; "answered" is set only by a list that reached its end.
struct AudioProbe
{
    pa_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    bool done = false;
    bool answered = false;
    bool found = false;
    QString defaultSource;
    QList<std::pair<QString, bool>> inputs; // name, muted
};

void sourceListed(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *probe = static_cast<AudioProbe *>(userdata);
    // PulseAudio calls this once per source with eol at 0, then once more without a source:
    // positive at the end of the list, negative on an error.
    if (eol != 0) {
        probe->answered = eol > 0;
        probe->done = true;
        return;
    }
    // A source that monitors an output carries that output's index; an invalid index marks a real
    // input.
    if (info && info->monitor_of_sink == PA_INVALID_INDEX) {
        probe->found = true;
        probe->inputs.append({ QString::fromUtf8(info->name ? info->name : ""), info->mute != 0 });
    }
}

void serverDescribed(pa_context *context, const pa_server_info *info, void *userdata)
{
    auto *probe = static_cast<AudioProbe *>(userdata);
    if (info && info->default_source_name)
        probe->defaultSource = QString::fromUtf8(info->default_source_name);
    // Releasing the operation drops only our handle; the request goes on and its callback still
    // comes. No operation means no callback, so the wait must be ended by hand.
    if (pa_operation *operation = pa_context_get_source_info_list(context, sourceListed, probe))
        pa_operation_unref(operation);
    else
        probe->done = true;
}

void contextChanged(pa_context *context, void *userdata)
{
    auto *probe = static_cast<AudioProbe *>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        if (pa_operation *operation = pa_context_get_server_info(context, serverDescribed, probe))
            pa_operation_unref(operation);
        else
            probe->done = true;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        probe->done = true;
        break;
    // Connecting passes through several states in between, which call for nothing but more
    // waiting.
    default:
        break;
    }
}

} // namespace

bool hasXConnection()
{
    return connectToDisplay() != nullptr;
}

bool canPostInput()
{
    const auto connection = connectToDisplay();
    return connection && hasExtension(connection->get(), &xcb_test_id);
}

bool canMonitorInput()
{
    const auto connection = connectToDisplay();
    if (!connection || !hasExtension(connection->get(), &xcb_input_id))
        return false;
    xcb_connection_t *c = connection->get();
    // The extension alone may be an older version. The client announces 2.0 and the server replies
    // with the version it supports; no reply counts as no support.
    const XcbReply<xcb_input_xi_query_version_reply_t> reply(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 0), nullptr));
    return reply && reply->major_version >= 2;
}

namespace {

// Lists the server's sources into the probe, within the limit.
void askSoundServer(AudioProbe &probe)
{
    constexpr qint64 limitMs = 1000;
    probe.loop = pa_mainloop_new();
    if (!probe.loop)
        return;
    probe.context = pa_context_new(pa_mainloop_get_api(probe.loop), "Lumatrope permission check");
    if (probe.context) {
        pa_context_set_state_callback(probe.context, contextChanged, &probe);
        // A negative result is an immediate failure. Otherwise the outcome arrives through
        // contextChanged while the loop below runs.
        if (pa_context_connect(probe.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            probe.done = true;
        QElapsedTimer elapsed;
        elapsed.start();
        while (!probe.done && elapsed.elapsed() < limitMs) {
            // Blocks for at most 50 ms at a time, so the limit holds even when nothing answers.
            pa_mainloop_prepare(probe.loop, 50 * 1000);
            pa_mainloop_poll(probe.loop);
            pa_mainloop_dispatch(probe.loop);
        }
        // Disconnecting changes the state, so the callback is removed first. The context goes
        // before the loop, whose API it uses.
        pa_context_set_state_callback(probe.context, nullptr, nullptr);
        pa_context_disconnect(probe.context);
        pa_context_unref(probe.context);
    }
    pa_mainloop_free(probe.loop);
}

} // namespace

bool hasAudioSource()
{
    AudioProbe probe;
    askSoundServer(probe);
    // One input seen is enough, even if the list was cut short; microphone() needs the whole list
    // before it trusts the answer.
    return probe.found;
}

Microphone microphone()
{
    AudioProbe probe;
    askSoundServer(probe);
    return microphoneFrom(probe.answered, probe.inputs, probe.defaultSource);
}

Microphone microphoneFrom(
    bool serverAnswered, const QList<std::pair<QString, bool>> &inputs, const QString &defaultSource)
{
    if (!serverAnswered)
        return Microphone::noSoundServer;
    if (inputs.isEmpty())
        return Microphone::noInput;
    // The default source is what a recording takes; a default that is a monitor leaves the inputs.
    for (const auto &[name, muted] : inputs) {
        // The default decides alone, even when another input is open: with "a" muted, "b" not and
        // "a" the default, the result is muted. If the default is a monitor, no name matches and
        // "b" makes it ready.
        if (name == defaultSource)
            return muted ? Microphone::muted : Microphone::ready;
    }
    for (const auto &input : inputs) {
        if (!input.second)
            return Microphone::ready;
    }
    return Microphone::muted;
}

bool hasReadableVideoDevice(const QString &devFolder)
{
    // Device nodes are neither regular files nor folders, and QDir lists them only with the System
    // filter.
    const QFileInfoList devices = QDir(devFolder).entryInfoList(
        { QStringLiteral("video*") }, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &device : devices) {
        // This checks permission without opening the device, so a camera is not switched on or
        // taken from another program.
        if (::access(QFile::encodeName(device.absoluteFilePath()).constData(), R_OK) == 0)
            return true;
    }
    return false;
}

} // namespace PermissionProbes
