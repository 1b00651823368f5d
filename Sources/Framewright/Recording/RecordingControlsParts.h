#pragma once

#include "Framewright/Permissions/PermissionKind.h"
#include "Platform/Recording/CaptureDevices.h"

#include <QList>

#include <functional>
#include <optional>

class Notices;
class PreferencesStore;
class RecordingInputs;
class ShortcutStore;

// What the record bar and the recording settings form work with; all of it outlives them.
struct RecordingControlsParts
{
    // The device lists and the system's defaults; each control asks once, when it is made.
    struct Devices
    {
        std::function<QList<CaptureDevice>()> microphones;
        std::function<QList<CaptureDevice>()> cameras;
        std::function<std::optional<CaptureDevice>()> systemMicrophone;
        std::function<std::optional<CaptureDevice>()> systemCamera;

        // The sound server's sources and the video devices.
        static Devices system();
    };

    PreferencesStore &preferences;
    RecordingInputs &inputs;
    const ShortcutStore &shortcuts;
    Devices devices;
    // Whether the keys pressed can be watched (the keystrokes permission).
    std::function<bool()> keystrokesTrusted;
    std::function<void(PermissionKind)> showPermissionWindow;
    Notices *notices = nullptr; // for the sound settings' notice
};
