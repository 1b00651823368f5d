#pragma once

#include "Framewright/Capture/WallpaperSource.h"

class CaptureService;
class PreferencesStore;

// The wallpaper as the desktop settings choose it: the desktop's own picture, the user's picture in the
// wallpaper folder, or a colour.
class ProgramWallpaper : public WallpaperSource
{
public:
    ProgramWallpaper(CaptureService &capture, const PreferencesStore &preferences);

    WallpaperFill wallpaper(std::optional<quint32> displayID) const override;

private:
    CaptureService &m_capture;
    const PreferencesStore &m_preferences;
};
