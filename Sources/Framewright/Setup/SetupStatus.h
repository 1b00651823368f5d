#pragma once

#include "Platform/Permissions/PermissionProbes.h"

#include <QStringList>

// What the setup window last found on this desktop: display access, whether input can be posted
// (accessibility: Auto Scroll) and watched (the keys a recording shows), what the sound server says of
// the microphone, the login item's approval and the Capture Area shortcut as its key caps read ("Ctrl",
// "Alt", "Super", "4"), empty when Capture Area has no shortcut.
struct SetupStatus
{
    bool screenRecording = false;
    bool accessibility = false;
    bool loginNeedsApproval = false;
    QStringList shortcut;
    bool inputWatching = false;
    PermissionProbes::Microphone microphone = PermissionProbes::Microphone::noInput;

    bool operator==(const SetupStatus &) const = default;
};
