#include "FramewrightCore/Settings/CaptureOptions.h"

#include <cmath>

namespace QuickAccessSizes {

int cardWidth(QuickAccessSize size)
{
    switch (size) {
    case QuickAccessSize::smallest:
        return 140;
    case QuickAccessSize::small:
        return 168;
    case QuickAccessSize::medium:
        return 210;
    case QuickAccessSize::large:
        return 250;
    case QuickAccessSize::largest:
        return 350;
    }
    Q_UNREACHABLE();
}

int cardHeight(QuickAccessSize size)
{
    return int(std::round(cardWidth(size) / 1.4));
}

std::optional<QuickAccessSize> fromThreeSizes(const QString &oldSize)
{
    if (oldSize == QLatin1String("small"))
        return QuickAccessSize::medium;
    if (oldSize == QLatin1String("medium"))
        return QuickAccessSize::large;
    if (oldSize == QLatin1String("large"))
        return QuickAccessSize::largest;
    return std::nullopt;
}

} // namespace QuickAccessSizes

namespace WindowPaddings {

int points(WindowPadding padding)
{
    switch (padding) {
    case WindowPadding::none:
        return 0;
    case WindowPadding::small:
        return 24;
    case WindowPadding::medium:
        return 48;
    case WindowPadding::large:
        return 80;
    }
    Q_UNREACHABLE();
}

} // namespace WindowPaddings
