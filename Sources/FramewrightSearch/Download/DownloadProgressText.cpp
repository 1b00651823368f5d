/*
 * Formats a byte count by dividing by 1,000 until the rounded number fits its unit, then trims the
 * fraction if asked. A negative count is shown as zero.
 */
#include "FramewrightSearch/Download/DownloadProgressText.h"

#include <array>
#include <cmath>

namespace DownloadProgressText {

QString amount(qint64 bytes, bool keepTrailingZeros)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);

    struct Unit
    {
        const char *name;
        int decimals;
    };
    static constexpr std::array<Unit, 5> units { { { "KB", 0 }, { "MB", 1 }, { "GB", 2 }, { "TB", 2 }, { "PB", 2 } } };
    double value = double(bytes) / 1000.0;
    std::size_t unit = 0;
    for (;;) {
        const double scale = std::pow(10.0, units[unit].decimals);
        // The unit is chosen by the rounded value: 999,960,000 bytes would round to 1000.0 MB and
        // so becomes 1.00 GB. PB is the last unit and may exceed 1,000.
        const double rounded = std::round(value * scale) / scale;
        // 999,999 bytes rounds to 1,000 KB, which reads better as the next unit.
        if (rounded >= 1000.0 && unit + 1 < units.size()) {
            value /= 1000.0;
            ++unit;
            continue;
        }
        QString number = QString::number(rounded, 'f', units[unit].decimals);
        // Without the check for a point, "500" would lose its own zeros; "2.00" becomes "2." and
        // then "2".
        if (!keepTrailingZeros && number.contains(QLatin1Char('.'))) {
            while (number.endsWith(QLatin1Char('0')))
                number.chop(1);
            if (number.endsWith(QLatin1Char('.')))
                number.chop(1);
        }
        return number + QLatin1Char(' ') + QLatin1String(units[unit].name);
    }
}

} // namespace DownloadProgressText
