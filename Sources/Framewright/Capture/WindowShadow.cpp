#include "Framewright/Capture/WindowShadow.h"

#include "FramewrightCore/Imaging/WindowBackdrop.h"

#include <cmath>

namespace WindowShadow {

std::optional<QImage> measured(
    const QSize &firstSize, int plainWidth, const std::function<std::optional<QImage>(const QSize &)> &picture)
{
    const std::optional<QImage> first = picture(firstSize);
    if (!first || first->isNull())
        return std::nullopt;
    const std::optional<QRect> body = WindowBackdrop::bounds(*first, 250);
    if (!body || body->width() <= 0)
        return std::nullopt;
    const double ratio = double(plainWidth) / double(body->width());
    if (ratio < 1.0 || ratio >= 3.0)
        return first;
    const QSize secondSize(int(std::round(first->width() * ratio)), int(std::round(first->height() * ratio)));
    const std::optional<QImage> second = picture(secondSize);
    if (!second || second->isNull())
        return std::nullopt;
    const std::optional<QRect> visible = WindowBackdrop::bounds(*second, 1);
    if (!visible)
        return second;
    const QImage trimmed = second->copy(*visible);
    return trimmed.isNull() ? second : trimmed;
}

} // namespace WindowShadow
