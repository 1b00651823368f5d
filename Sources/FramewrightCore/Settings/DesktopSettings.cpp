#include "FramewrightCore/Settings/DesktopSettings.h"

#include "FramewrightCore/Settings/StoredValues.h"

#include <algorithm>
#include <cmath>

namespace {

int component(double value)
{
    // Written so that NaN, too, counts as nothing of the colour.
    if (!(value > 0))
        return 0;
    return int(std::round(std::min(value, 1.0) * 255));
}

} // namespace

DesktopSettings::DesktopSettings(const QVariantMap &stored)
{
    StoredValues::read(stored, Key::hideIconsWhileCapturing, hideIconsWhileCapturing);
    StoredValues::read(stored, Key::wallpaper, wallpaper);
    // The name is joined to the wallpaper folder and the file it names is deleted when the picture is
    // replaced: anything but one plain file name counts as no picture.
    if (const auto name = StoredValues::text(stored.value(Key::pictureFile)); name && isPlainFileName(*name))
        pictureFile = *name;
    if (const auto color = StoredValues::text(stored.value(Key::colorHex)); color && rgb(*color))
        colorHex = *color;
    StoredValues::read(stored, Key::followsSpaces, followsSpaces);
}

QVariantMap DesktopSettings::registrationDefaults()
{
    const DesktopSettings defaults;
    return {
        { Key::hideIconsWhileCapturing, defaults.hideIconsWhileCapturing },
        { Key::wallpaper, Options::storedForm(defaults.wallpaper) },
        { Key::pictureFile, QString() },
        { Key::colorHex, defaults.colorHex },
        { Key::followsSpaces, defaults.followsSpaces },
    };
}

bool DesktopSettings::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::optional<DesktopSettings::Color> DesktopSettings::rgb(const QString &text)
{
    const QStringView digits = text.startsWith(QLatin1Char('#')) ? QStringView(text).mid(1) : QStringView(text);
    if (digits.size() != 6)
        return std::nullopt;
    // Only the digits themselves: no sign, no "0x", no spaces.
    const bool allHex = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
    if (!allHex)
        return std::nullopt;
    const uint number = digits.toUInt(nullptr, 16);
    return Color { ((number >> 16) & 0xFF) / 255.0, ((number >> 8) & 0xFF) / 255.0, (number & 0xFF) / 255.0 };
}

QString DesktopSettings::hex(double red, double green, double blue)
{
    return QString::asprintf("#%02X%02X%02X", component(red), component(green), component(blue));
}
