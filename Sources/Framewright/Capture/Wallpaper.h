#pragma once

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>

#include "Framewright/Capture/WallpaperFill.h"
#include "FramewrightCore/Settings/DesktopSettings.h"

namespace Wallpaper {

// The colour shown when nothing else can be.
QColor fallbackColor();

// The wallpaper of the settings for a display: the desktop's own picture of that display
// (`desktopPicture`), the user's picture of that name in `folder`, or the chosen colour; the
// fallback colour when the one chosen cannot be had.
WallpaperFill current(const DesktopSettings &settings, std::optional<quint32> displayID,
    const std::function<std::optional<QImage>(quint32)> &desktopPicture, const QString &folder);

} // namespace Wallpaper
