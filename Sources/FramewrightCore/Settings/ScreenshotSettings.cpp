#include "FramewrightCore/Settings/ScreenshotSettings.h"

#include "FramewrightCore/Settings/StoredValues.h"

ScreenshotSettings::ScreenshotSettings(const QVariantMap &stored)
{
    if (const auto raw = StoredValues::text(stored.value(Key::format))) {
        if (const auto storedFormat = ImageFormats::fromRawValue(*raw))
            format = *storedFormat;
    }
    StoredValues::read(stored, Key::convertToSRGB, convertToSRGB);
    StoredValues::read(stored, Key::retinaAt1x, retinaAt1x);
    StoredValues::read(stored, Key::border, border);
    StoredValues::read(stored, Key::freezeScreen, freezeScreen);
    StoredValues::read(stored, Key::snapToObjects, snapToObjects);
    StoredValues::read(stored, Key::windowShadow, windowShadow);
    StoredValues::read(stored, Key::windowBackground, windowBackground);
    StoredValues::read(stored, Key::windowPadding, windowPadding);
}

QVariantMap ScreenshotSettings::registrationDefaults()
{
    const ScreenshotSettings defaults;
    return {
        { Key::format, ImageFormats::rawValue(defaults.format) },
        { Key::convertToSRGB, defaults.convertToSRGB },
        { Key::retinaAt1x, defaults.retinaAt1x },
        { Key::border, defaults.border },
        { Key::freezeScreen, defaults.freezeScreen },
        { Key::snapToObjects, defaults.snapToObjects },
        { Key::windowShadow, defaults.windowShadow },
        { Key::windowBackground, Options::storedForm(defaults.windowBackground) },
        { Key::windowPadding, Options::storedForm(defaults.windowPadding) },
    };
}
