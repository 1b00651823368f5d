#include "FramewrightCore/Settings/UpdateSettings.h"

#include "FramewrightCore/Settings/StoredValues.h"

UpdateSettings::UpdateSettings(const QVariantMap &stored)
{
    StoredValues::read(stored, Key::automaticallyChecks, automaticallyChecks);
    StoredValues::read(stored, Key::automaticallyDownloads, automaticallyDownloads);
    lastCheck = StoredValues::date(stored.value(Key::lastCheck));
    if (lastCheck)
        StoredValues::read(stored, Key::lastCheckFailed, lastCheckFailed);
    announcedVersion = StoredValues::text(stored.value(Key::announcedVersion));
    quietRelaunchAt = StoredValues::date(stored.value(Key::quietRelaunchAt));
    StoredValues::read(stored, Key::quietRelaunchLibrary, quietRelaunchLibrary);
}
