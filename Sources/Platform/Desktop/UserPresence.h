#pragma once

#include <memory>
#include <optional>

class XcbConnection;

// Whether the user is at the computer: seconds since the last input, and whether the screen is locked.
namespace UserPresence {

// From the X screen-saver extension; none when the server does not offer it.
std::optional<double> idleSeconds(const std::shared_ptr<XcbConnection> &display);

// logind's LockedHint of this session; where logind gives none, the desktop's screen saver
// (org.freedesktop.ScreenSaver) being active. False when neither answers.
bool screenLocked();

} // namespace UserPresence
