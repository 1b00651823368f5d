#pragma once

#include <QList>
#include <QString>

#include <optional>

// One microphone or camera of the menus. For a microphone the id is the PulseAudio source name, for a
// camera its stable V4L2 path; the id is what the settings store.
struct CaptureDevice
{
    QString id;
    QString name;

    friend bool operator==(const CaptureDevice &, const CaptureDevice &) = default;
};

// The microphones and cameras, asked of the system at every call; nothing is cached.
namespace CaptureDevices {

// The sound server's sources less the monitors of its outputs, in the server's order.
QList<CaptureDevice> microphones();
// The video capture devices.
QList<CaptureDevice> cameras();
// The server's default source, when it is a microphone (not a monitor).
std::optional<CaptureDevice> systemMicrophone();

// The microphone to record from for a stored choice: that device, else the default, else the first.
std::optional<CaptureDevice> microphone(const std::optional<QString> &id);
// The camera for a stored choice: that device, else the first.
std::optional<CaptureDevice> camera(const std::optional<QString> &id);

// The fall-back chains on given lists.
std::optional<CaptureDevice> chooseMicrophone(const QList<CaptureDevice> &microphones, const std::optional<QString> &id,
    const std::optional<CaptureDevice> &systemDefault);
std::optional<CaptureDevice> chooseCamera(const QList<CaptureDevice> &cameras, const std::optional<QString> &id);

} // namespace CaptureDevices
