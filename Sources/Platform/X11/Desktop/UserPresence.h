#pragma once

#include <memory>
#include <optional>

class XcbConnection;

// Whether the user is at the computer: seconds since the last input (the screen lock is ScreenLockState).
namespace UserPresence {

// From the X screen-saver extension; none when the server does not offer it.
std::optional<double> idleSeconds(const std::shared_ptr<XcbConnection> &display);

} // namespace UserPresence
