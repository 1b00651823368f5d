#include "FramewrightCore/Settings/GeneralSettings.h"

#include "FramewrightCore/Settings/StoredValues.h"

#include <algorithm>

GeneralSettings::GeneralSettings(const QVariantMap &stored)
{
    StoredValues::read(stored, Key::captureCursor, captureCursor);
    // Sounds play only for a readable on: a stored value that is no Boolean keeps the program quiet.
    if (stored.contains(Key::sounds)) {
        sounds = false;
        StoredValues::read(stored, Key::sounds, sounds);
    }
    StoredValues::read(stored, Key::magnifier, magnifier);
    StoredValues::read(stored, Key::thirdsGrid, thirdsGrid);
    const qint64 delay = StoredValues::wholeNumber(stored.value(Key::selfTimerSeconds)).value_or(0);
    selfTimerSeconds = int(std::clamp<qint64>(delay, selfTimerMinimum, selfTimerMaximum));
    const qint64 barTimer = StoredValues::wholeNumber(stored.value(Key::captureBarTimer)).value_or(0);
    captureBarTimer = int(std::clamp<qint64>(barTimer, 0, 3600));
    StoredValues::read(stored, Key::namesByContent, namesByContent);
}

QVariantMap GeneralSettings::registrationDefaults()
{
    const GeneralSettings defaults;
    return {
        { Key::captureCursor, defaults.captureCursor },
        { Key::selfTimerSeconds, qint64(defaults.selfTimerSeconds) },
        { Key::sounds, defaults.sounds },
        { Key::magnifier, defaults.magnifier },
        { Key::thirdsGrid, defaults.thirdsGrid },
    };
}
