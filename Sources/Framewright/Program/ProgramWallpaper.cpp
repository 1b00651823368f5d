/*
 * Answers what the wallpaper is by reading the desktop settings afresh at each call and handing
 * them to Wallpaper::current with the means to fetch the desktop's own picture.
 */
#include "Framewright/Program/ProgramWallpaper.h"

#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/Wallpaper.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Paths/Paths.h"

ProgramWallpaper::ProgramWallpaper(CaptureService &capture, const PreferencesStore &preferences)
    : m_capture(capture), m_preferences(preferences)
{ }

WallpaperFill ProgramWallpaper::wallpaper(std::optional<quint32> displayID) const
{
    // A local reference lets the lambda capture the service alone and not this object.
    CaptureService &capture = m_capture;
    return Wallpaper::current(
        DesktopSettings(m_preferences.completeView()), displayID,
        [&capture](quint32 id) { return capture.desktopPicture(id); }, Paths::wallpaperFolder());
}
