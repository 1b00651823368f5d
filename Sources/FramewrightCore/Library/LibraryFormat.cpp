#include "FramewrightCore/Library/LibraryFormat.h"

#include <cmath>

namespace LibraryFormat {

QString duration(double seconds)
{
    const double rounded = std::isfinite(seconds) ? std::round(seconds) : 0;
    const long long total = rounded > 0 ? static_cast<long long>(std::min(rounded, 9.0e15)) : 0;
    const long long hours = total / 3600;
    const long long minutes = (total % 3600) / 60;
    const long long secs = total % 60;
    if (hours > 0)
        return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, secs);
    return QString::asprintf("%lld:%02lld", minutes, secs);
}

} // namespace LibraryFormat
