#include "Framewright/Services/UpdateAnnouncer.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"

#include "FramewrightCore/Settings/UpdateSettings.h"

#include <cstdlib>

UpdateAnnouncer::QuietRelaunch UpdateAnnouncer::takeQuietRelaunch(PreferencesStore &preferences, const QDateTime &now)
{
    using Key = UpdateSettings::Key;
    const UpdateSettings stored(preferences.completeView());
    if (!stored.quietRelaunchAt)
        return {};
    preferences.remove(QStringList { Key::quietRelaunchAt, Key::quietRelaunchLibrary });
    const qint64 apartMs = std::llabs(stored.quietRelaunchAt->msecsTo(now));
    return { apartMs < 600 * 1000, stored.quietRelaunchLibrary };
}
