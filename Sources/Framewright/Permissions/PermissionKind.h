#pragma once

#include <QHashFunctions>
#include <QString>

// The permissions that features need, each with its check and the desktop settings that belong to it.
// On X11 they are what the session offers rather than switches the user flips: screen capture needs an
// X server, Auto Scroll and the keystroke overlay need the XTEST and XInput 2 extensions, the
// microphone a PulseAudio source and the camera a readable video device.
enum class PermissionKind { screenRecording, accessibility, keystrokes, microphone, camera };

inline size_t qHash(PermissionKind kind, size_t seed = 0)
{
    return ::qHash(int(kind), seed);
}

namespace PermissionKinds {

// Asked afresh at every call; nothing prompts. accessibility needs input to be postable (the
// keystroke check passes too); keystrokes need input to be postable and watchable.
bool isGranted(PermissionKind kind);

// Opens the desktop's settings on the page closest to the permission; nothing happens when the
// desktop has no settings program we know.
void openPane(PermissionKind kind);
// Whether the session has a settings program that shows the permission's page.
bool canOpenPane(PermissionKind kind);

// What the "Open Desktop Settings" button does: there is no system prompt to wait for on X11, so
// the settings open at once unless the permission is already there.
void request(PermissionKind kind);

} // namespace PermissionKinds
