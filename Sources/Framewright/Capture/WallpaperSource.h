#pragma once

#include "Framewright/Capture/WallpaperFill.h"

#include <QtGlobal>

#include <optional>

// The desktop's picture on a display, as the desktop settings choose it; with no display, the primary's.
class WallpaperSource
{
public:
    virtual ~WallpaperSource() = default;

    virtual WallpaperFill wallpaper(std::optional<quint32> displayID) const = 0;
};
