#pragma once

#include "Framewright/Capture/WallpaperFill.h"
#include "FramewrightCore/Settings/DesktopSettings.h"
#include "Platform/Screens/ScreenDescription.h"

#include <QList>

// What the desktop covers show and follow: the screens, each one's wallpaper and the desktop settings.
class CoveredDesktop
{
public:
    virtual ~CoveredDesktop() = default;

    // The primary first.
    virtual QList<ScreenDescription> screens() const = 0;
    virtual WallpaperFill wallpaper(quint32 displayID) const = 0;
    virtual DesktopSettings settings() const = 0;
};
