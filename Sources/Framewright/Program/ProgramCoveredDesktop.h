#pragma once

#include "Framewright/Capture/CoveredDesktop.h"
#include "Framewright/Program/ProgramWallpaper.h"

class CaptureService;
class PreferencesStore;

// The desktop under the covers: the screens as the screen list reads them, the wallpaper as the desktop
// settings choose it, and those settings from the preferences.
class ProgramCoveredDesktop : public CoveredDesktop
{
public:
    ProgramCoveredDesktop(CaptureService &capture, const PreferencesStore &preferences);

    QList<ScreenDescription> screens() const override;
    WallpaperFill wallpaper(quint32 displayID) const override;
    DesktopSettings settings() const override;

private:
    const PreferencesStore &m_preferences;
    ProgramWallpaper m_wallpaper;
};
