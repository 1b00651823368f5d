#include "FramewrightCore/Library/LibraryFormat.h"

#include <cmath>
#include <limits>

namespace LibraryFormat {

QString duration(double seconds)
{
    const double rounded = std::isfinite(seconds) ? std::round(std::max(seconds, 0.0)) : 0.0;
    const qint64 total
        = rounded >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(rounded);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

QString pixels(const QSizeF &size)
{
    const auto whole = [](double value) -> qint64 {
        if (!std::isfinite(value))
            return 0;
        const double cut = std::trunc(value);
        if (cut >= double(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        if (cut <= double(std::numeric_limits<qint64>::min()))
            return std::numeric_limits<qint64>::min();
        return qint64(cut);
    };
    return QStringLiteral("%1 \u00D7 %2").arg(whole(size.width())).arg(whole(size.height()));
}

} // namespace LibraryFormat
