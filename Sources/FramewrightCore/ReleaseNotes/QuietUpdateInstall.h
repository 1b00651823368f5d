#pragma once

#include <QDateTime>

// When a downloaded update may install by itself.
namespace QuietUpdateInstall {

// How long an update must have been ready, and how long without input counts as being away (seconds).
constexpr double wait = 86400;
constexpr double idle = 600;

// Not busy, ready for at least `wait` seconds, and the screen locked or no input for at least `idle`.
bool allows(const QDateTime &readySince, const QDateTime &now, double idleSeconds, bool screenLocked, bool busy,
    double wait, double idle);

} // namespace QuietUpdateInstall
