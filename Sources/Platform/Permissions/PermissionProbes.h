#pragma once

#include <QString>

// What the system lets Lumatrope do, asked afresh on every call; nothing here prompts the user. On X11
// the privacy permissions of other desktops come down to what the session offers.
namespace PermissionProbes {

// Screen contents can be read: an X server answers on $DISPLAY.
bool hasXConnection();
// Input can be posted (scrolling for the user): the server has XTEST.
bool canPostInput();
// Input can be watched (the keys pressed during a recording): the server has XInput 2.
bool canMonitorInput();
// A sound source other than a monitor of an output exists on the PulseAudio server. Answers within
// about a second even when no server runs (nothing is spawned).
bool hasAudioSource();
// A video device ("video0" …) in devFolder can be opened for reading.
bool hasReadableVideoDevice(const QString &devFolder = QStringLiteral("/dev"));

} // namespace PermissionProbes
