/*
 * Converts the appearance choice to its stored text, to its title and back from the stored
 * settings. Reading compares against the same raw values that rawValue() gives, so each choice
 * survives being stored and read.
 */
#include "FramewrightCore/Settings/AppAppearance.h"

namespace AppAppearances {

QString key()
{
    return QStringLiteral("appearance");
}

QString rawValue(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::system:
        return QStringLiteral("system");
    case AppAppearance::light:
        return QStringLiteral("light");
    case AppAppearance::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("system");
}

QString title(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::system:
        return QStringLiteral("Same as your desktop");
    case AppAppearance::light:
        return QStringLiteral("Light");
    case AppAppearance::dark:
        return QStringLiteral("Dark");
    }
    return {};
}

AppAppearance chosen(const QVariantMap &completeView)
{
    const QVariant stored = completeView.value(key());
    // A missing key gives an invalid QVariant, which fails this test as well.
    if (stored.typeId() != QMetaType::QString)
        return AppAppearance::system;
    const QString text = stored.toString();
    if (text == rawValue(AppAppearance::light))
        return AppAppearance::light;
    if (text == rawValue(AppAppearance::dark))
        return AppAppearance::dark;
    // The comparisons are exact, so "Dark" with a capital also ends here.
    return AppAppearance::system;
}

} // namespace AppAppearances
