/*
 * Decides from the passed values alone, with no clock or state of its own.
 */
#include "FramewrightCore/ReleaseNotes/QuietUpdateInstall.h"

namespace QuietUpdateInstall {

bool allows(const QDateTime &readySince, const QDateTime &now, double idleSeconds, bool screenLocked, bool busy,
    double waitSeconds, double idleLimit)
{
    if (busy)
        return false;
    const double readyFor = double(readySince.msecsTo(now)) / 1000.0;
    // A clock set back makes readyFor negative, which fails a positive wait.
    if (!(readyFor >= waitSeconds))
        return false;
    return screenLocked || idleSeconds >= idleLimit;
}

} // namespace QuietUpdateInstall
