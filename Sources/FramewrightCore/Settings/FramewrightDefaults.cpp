#include "FramewrightCore/Settings/FramewrightDefaults.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/AfterCaptureSettings.h"
#include "FramewrightCore/Settings/DesktopSettings.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/QuickAccessSettings.h"
#include "FramewrightCore/Settings/RecordingSettings.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"

namespace FramewrightDefaults {

QVariantMap ownDefaults()
{
    return GeneralSettings::registrationDefaults();
}

QVariantMap registrationSet()
{
    QVariantMap set = ownDefaults();
    const QVariantMap parts[] = {
        RecordingSettings::registrationDefaults(),
        QuickAccessSettings::registrationDefaults(),
        AfterCaptureSettings::registrationDefaults(),
        ScreenshotSettings::registrationDefaults(),
        DesktopSettings::registrationDefaults(),
    };
    for (const QVariantMap &part : parts) {
        for (auto it = part.cbegin(); it != part.cend(); ++it) {
            if (!set.contains(it.key()))
                set.insert(it.key(), it.value());
        }
    }
    return set;
}

void registerDefaults(PreferencesStore &store)
{
    store.registerDefaults(registrationSet());

    store.set(RecordingSettings::repairs(store.completeView()));

    // One snapshot, read before any migration writes, serves both migrations. Nothing stored yet means
    // there is nothing of an older version to carry over.
    const QVariantMap snapshot = store.persistentValues();
    if (snapshot.isEmpty())
        return;
    store.set(AfterCaptureSettings::migrations(snapshot));
    store.remove(AfterCaptureSettings::Key::shared);
    store.set(QuickAccessSettings::migrations(snapshot));
    store.remove(QuickAccessSettings::replacedKeys);
}

} // namespace FramewrightDefaults
