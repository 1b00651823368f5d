#pragma once

#include "FramewrightCore/Settings/DesktopSettings.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>

// What the desktop covers and the window backdrops show: exactly one of a picture, drawn at its own
// size, or a colour.
struct WallpaperFill
{
    QImage image;
    std::optional<QColor> color;
};

namespace Wallpaper {

// The colour shown when nothing else can be.
QColor fallbackColor();

// The wallpaper of the settings for a display: the desktop's own picture of that display
// (`desktopPicture`), the user's picture of that name in `folder`, or the chosen colour; the
// fallback colour when the one chosen cannot be had.
WallpaperFill current(const DesktopSettings &settings, std::optional<quint32> displayID,
    const std::function<std::optional<QImage>(quint32)> &desktopPicture, const QString &folder);

} // namespace Wallpaper
