#include "Framewright/Services/UpdateAnnouncer.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"

#include "FramewrightCore/Settings/StoredValues.h"

#include <cstdlib>

UpdateAnnouncer::QuietRelaunch UpdateAnnouncer::takeQuietRelaunch(PreferencesStore &preferences, const QDateTime &now)
{
    const QString atKey = QStringLiteral("UpdateQuietRelaunchAt");
    const QString libraryKey = QStringLiteral("UpdateQuietRelaunchLibrary");
    const QVariant at = preferences.value(atKey);
    if (at.typeId() != QMetaType::QDateTime || !at.toDateTime().isValid())
        return {};
    const bool libraryWasOpen = StoredValues::boolean(preferences.value(libraryKey)).value_or(false);
    preferences.remove(QStringList { atKey, libraryKey });
    const qint64 apartMs = std::llabs(at.toDateTime().msecsTo(now));
    return { apartMs < 600 * 1000, libraryWasOpen };
}
