#pragma once

#include "FramewrightCore/Recording/KeyStroke.h"
#include "FramewrightCore/Settings/RecordingOptions.h"

#include <QHash>
#include <QStringList>

// Turns a key press into the keycaps a recording shows.
namespace KeystrokeFormatter {

// Virtual key codes whose cap is a label rather than the key's characters.
const QHash<quint16, QString> &names();

// Whether the overlay shows the press at all under the keystroke-keys setting.
bool shows(const KeyStroke &stroke, KeystrokeKeys keys);

// One cap per held modifier (Ctrl, Alt, Super, Shift), then the key's label or its characters in
// upper case.
QStringList caps(const KeyStroke &stroke);

} // namespace KeystrokeFormatter
