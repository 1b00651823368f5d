#pragma once

// Whether the application opens when the user logs in: the XDG autostart entry.
namespace LoginItem {

// Read afresh on every call.
bool isOn();

// Writes or removes the entry for this executable when it differs from isOn(). A failure is
// dropped; the caller learns the outcome by reading isOn() again.
void set(bool on);

} // namespace LoginItem
