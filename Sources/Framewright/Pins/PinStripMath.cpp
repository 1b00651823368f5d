/*
 * Converts pointer positions and drag distances into opacities from 0 to 1 in whole percents, and
 * opacities into the percentage shown.
 */
#include "Framewright/Pins/PinStripMath.h"

#include <algorithm>
#include <cmath>

namespace PinStripMath {

int percent(double opacity)
{
    return int(std::round(opacity * 100));
}

double scrubbed(double startPercent, const QPointF &translation)
{
    // From 60, a drag 15 right and 10 down gives 15 - 10 + 60 = 65, so 0.65.
    const double v = std::clamp(translation.x() - translation.y() + startPercent, 0.0, 100.0);
    return std::round(v) / 100;
}

qreal track(qreal width)
{
    // The floor of 1 keeps sliderValue() from dividing by zero at width 20.
    return std::max<qreal>(width - 20, 1);
}

double sliderValue(qreal x, qreal width)
{
    const double v = (x - 10) / track(width);
    if (v <= 0)
        return 0;
    return std::round(std::min(v, 1.0) * 100) / 100;
}

} // namespace PinStripMath
