#pragma once

#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Permissions/PermissionWindow.h"

#include <QString>

#include <functional>
#include <optional>

class Notices;
class PermissionWindows;
class PreferencesStore;

// The three inputs of a recording that need a permission: the microphone, the camera and the keystroke
// display. They are switched on only through here, so that the user is led to the permission first;
// beforeWindow runs just before a permission window opens (at most once, never when none opens), so
// the caller can take its own windows out of the way.
class RecordingInputs
{
public:
    RecordingInputs(PreferencesStore &preferences, PermissionWindows &windows,
        PermissionWindow::GrantCheck isGranted = PermissionKinds::isGranted);

    // A given id is stored at once, on or off; on is stored only once the microphone may be used.
    void setMicrophone(bool on, const std::optional<QString> &id, const std::function<void()> &beforeWindow);
    void setCamera(bool on, const std::optional<QString> &id, const std::function<void()> &beforeWindow);
    // Turning the display on needs input to be watchable; turning it off never asks.
    void setKeystrokes(bool on, const std::function<void()> &beforeWindow);

    // The sound input settings: PulseAudio's volume control on its input page where it is installed,
    // else a notice that says how to get it. False when nothing opened.
    static bool openSoundSettings(Notices *notices);

private:
    PreferencesStore &m_preferences;
    PermissionWindows &m_windows;
    PermissionWindow::GrantCheck m_isGranted;
};
