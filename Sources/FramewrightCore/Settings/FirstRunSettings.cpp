#include "FramewrightCore/Settings/FirstRunSettings.h"

#include "FramewrightCore/Settings/StoredValues.h"

FirstRunSettings::FirstRunSettings(const QVariantMap &stored)
{
    StoredValues::read(stored, Key::setupShown, setupShown);
    StoredValues::read(stored, Key::noTrayHintShown, noTrayHintShown);
    whatsNewLastSeen = StoredValues::text(stored.value(Key::whatsNewLastSeen));
}
