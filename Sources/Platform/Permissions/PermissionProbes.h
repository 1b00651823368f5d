#pragma once

#include <QList>
#include <QString>

#include <utility>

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

// What the sound server says of the microphone: no server answers, it lists no input (only the
// monitors of its outputs), the input it records from by default is muted, or there is one to record.
enum class Microphone { noSoundServer, noInput, muted, ready };
// Asked of the PulseAudio server (PipeWire's too) as hasAudioSource is, within about a second.
Microphone microphone();
// The state from what the server listed: each input (no monitors) with whether it is muted, and the
// name of the default source (empty when the server named none).
Microphone microphoneFrom(
    bool serverAnswered, const QList<std::pair<QString, bool>> &inputs, const QString &defaultSource);
// A video device ("video0" …) in devFolder can be opened for reading.
bool hasReadableVideoDevice(const QString &devFolder = QStringLiteral("/dev"));

} // namespace PermissionProbes
