#include "Framewright/Services/UpdateAnnouncer.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <cstdlib>

UpdateAnnouncer::QuietRelaunch UpdateAnnouncer::takeQuietRelaunch(PreferencesStore &preferences, const QDateTime &now)
{
    const QString atKey = QStringLiteral("UpdateQuietRelaunchAt");
    const QString libraryKey = QStringLiteral("UpdateQuietRelaunchLibrary");
    const QVariant at = preferences.value(atKey);
    if (at.typeId() != QMetaType::QDateTime || !at.toDateTime().isValid())
        return {};
    const QVariant library = preferences.value(libraryKey);
    const bool libraryWasOpen = library.typeId() == QMetaType::Bool && library.toBool();
    preferences.remove(QStringList { atKey, libraryKey });
    const qint64 apartMs = std::llabs(at.toDateTime().msecsTo(now));
    return { apartMs < 600 * 1000, libraryWasOpen };
}
