/*
 * Lists microphones and cameras as pairs of id and name, and picks one for a stored choice. The
 * functions that take an id gather fresh lists and pass them to the choose functions, which work
 * on their arguments alone and so need no device or sound server.
 */
#include "Platform/Recording/CaptureDevices.h"

#include "Platform/Audio/PulseContext.h"
#include "Platform/Capture/VideoDevices.h"

namespace CaptureDevices {
namespace {

// A short wait: the device lists answer menus, and a missing server simply means no microphones.
constexpr int serverTimeoutMs = 1000;

CaptureDevice fromSource(const PulseSource &source)
{
    return { QString::fromUtf8(source.name), source.description };
}

// None when the id is not in the list, as after a device is unplugged; the choose functions then
// fall back.
std::optional<CaptureDevice> findId(const QList<CaptureDevice> &devices, const QString &id)
{
    for (const CaptureDevice &device : devices) {
        if (device.id == id)
            return device;
    }
    return std::nullopt;
}

} // namespace

QList<CaptureDevice> microphones()
{
    QList<CaptureDevice> devices;
    const auto pulse = PulseContext::connect("Lumatrope devices", serverTimeoutMs);
    if (!pulse)
        return devices;
    for (const PulseSource &source : PulseSources::list(*pulse)) {
        if (!source.monitor)
            devices.append(fromSource(source));
    }
    return devices;
}

QList<CaptureDevice> cameras()
{
    QList<CaptureDevice> devices;
    for (const VideoDevice &device : VideoDevices::list())
        devices.append({ device.id, device.name });
    return devices;
}

std::optional<CaptureDevice> systemMicrophone()
{
    const auto pulse = PulseContext::connect("Lumatrope devices", serverTimeoutMs);
    if (!pulse)
        return std::nullopt;
    const QByteArray name = PulseSources::defaultSource(*pulse);
    for (const PulseSource &source : PulseSources::list(*pulse)) {
        // The server gives the default as a name only, so its description comes from the list. A
        // default that is a monitor matches nothing here.
        if (source.name == name && !source.monitor)
            return fromSource(source);
    }
    return std::nullopt;
}

std::optional<CaptureDevice> microphone(const std::optional<QString> &id)
{
    // Both calls connect to the server on their own, so the default may be missing from the list
    // if devices change in between.
    return chooseMicrophone(microphones(), id, systemMicrophone());
}

std::optional<CaptureDevice> camera(const std::optional<QString> &id)
{
    return chooseCamera(cameras(), id);
}

std::optional<CaptureDevice> chooseMicrophone(const QList<CaptureDevice> &microphones, const std::optional<QString> &id,
    const std::optional<CaptureDevice> &systemDefault)
{
    // With microphones A and C, default C and a stored B, the search finds nothing and C is
    // returned; without a default it would be A.
    if (id) {
        if (auto found = findId(microphones, *id))
            return found;
    }
    if (systemDefault)
        return systemDefault;
    if (!microphones.isEmpty())
        return microphones.first();
    return std::nullopt;
}

std::optional<CaptureDevice> chooseCamera(const QList<CaptureDevice> &cameras, const std::optional<QString> &id)
{
    if (id) {
        if (auto found = findId(cameras, *id))
            return found;
    }
    if (!cameras.isEmpty())
        return cameras.first();
    return std::nullopt;
}

} // namespace CaptureDevices
