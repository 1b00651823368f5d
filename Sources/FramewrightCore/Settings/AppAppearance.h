#pragma once

#include <QString>
#include <QVariantMap>

// Whether Lumatrope's windows follow the desktop's light or dark mode, or stay light, or stay dark.
// Stored under "appearance" as the raw value; never registered, so nothing stored means system.
enum class AppAppearance { system, light, dark };

namespace AppAppearances {

QString key(); // "appearance"

QString rawValue(AppAppearance appearance);
// The choice's title in the settings.
QString title(AppAppearance appearance);

// "light" gives light, "dark" dark; nothing stored, "system", a text of any other value or a value of
// another type give system.
AppAppearance chosen(const QVariantMap &completeView);

} // namespace AppAppearances
