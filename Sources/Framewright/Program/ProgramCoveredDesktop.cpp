/*
 * Answers questions about the desktop from live sources, keeping no copy of the screens or
 * settings itself.
 */
#include "Framewright/Program/ProgramCoveredDesktop.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Screens/ScreenList.h"

// The preferences are kept by reference, so the store must outlive this object.
ProgramCoveredDesktop::ProgramCoveredDesktop(CaptureService &capture, const PreferencesStore &preferences)
    : m_preferences(preferences), m_wallpaper(capture, preferences)
{ }

QList<ScreenDescription> ProgramCoveredDesktop::screens() const
{
    return ScreenList::current();
}

WallpaperFill ProgramCoveredDesktop::wallpaper(quint32 displayID) const
{
    return m_wallpaper.wallpaper(displayID);
}

DesktopSettings ProgramCoveredDesktop::settings() const
{
    return DesktopSettings(m_preferences.completeView());
}
