#pragma once

#include "Framewright/Shortcuts/Shortcut.h"
#include "Platform/Permissions/PermissionProbes.h"

#include <optional>

// What the setup window reads off the desktop at every refresh; none of it prompts.
class SetupChecks
{
public:
    virtual ~SetupChecks() = default;

    virtual bool screenCaptureGranted() = 0;
    // A trusted accessibility client; failing that, postingEventsAllowed decides.
    virtual bool accessibilityTrusted() = 0;
    virtual bool postingEventsAllowed() = 0;
    // Input can be watched, so that recordings show the keys pressed.
    virtual bool watchingInputAllowed() = 0;
    // What the sound server says of the microphone.
    virtual PermissionProbes::Microphone microphone() = 0;
    virtual std::optional<Shortcut> captureAreaShortcut() = 0;
};
