#pragma once

#include <QString>

// Whether the application opens when the user logs in: the XDG autostart entry.
namespace LoginItem {

// Read afresh on every call.
bool isOn();

// Writes or removes the entry when it differs from isOn(). The entry names the running executable,
// or <root>/current/bin/lumatrope for a self-updating copy, so that the login starts whichever version
// is current then. A failure is dropped; the caller learns the outcome by reading isOn() again.
void set(bool on);
void set(bool on, const QString &executable);

// For a self-updating copy: an entry that names one of the copy's version folders (as older versions
// wrote it) is written again to name the current link.
void refresh(const QString &executable);

} // namespace LoginItem
