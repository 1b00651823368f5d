#include "Framewright/Settings/AppearanceController.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QApplication>

AppearanceController::AppearanceController(PreferencesStore &preferences, QObject *parent)
    : AppearanceController(preferences, new ColorScheme, parent)
{ }

AppearanceController::AppearanceController(PreferencesStore &preferences, ColorScheme *scheme, QObject *parent)
    : AppearanceController(preferences, DesktopPreference(), parent)
{
    // The desktop's answer comes later; until then the palette follows what is known at once.
    m_colorScheme = scheme;
    m_colorScheme->setParent(this);
    m_desktopPreference = [scheme] { return scheme->preference(); };
}

AppearanceController::AppearanceController(
    PreferencesStore &preferences, DesktopPreference desktopPreference, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_desktopPreference(std::move(desktopPreference))
    , m_original(QGuiApplication::palette())
{ }

void AppearanceController::apply()
{
    const AppAppearance chosen = AppAppearances::chosen(m_preferences.completeView());
    const ColorScheme::Preference desktop = chosen == AppAppearance::system && m_desktopPreference
        ? m_desktopPreference()
        : ColorScheme::Preference::none;
    QApplication::setPalette(paletteFor(chosen, desktop, m_original));
}

void AppearanceController::follow()
{
    if (m_following)
        return;
    m_following = true;
    connect(&m_preferences, &PreferencesStore::valuesChanged, this, [this](const QStringList &keys) {
        if (keys.contains(AppAppearances::key()))
            apply();
    });
    if (!m_colorScheme)
        m_colorScheme = new ColorScheme(this);
    connect(m_colorScheme, &ColorScheme::changed, this, [this] {
        if (AppAppearances::chosen(m_preferences.completeView()) == AppAppearance::system)
            apply();
    });
}

QPalette AppearanceController::paletteFor(
    AppAppearance appearance, ColorScheme::Preference desktop, const QPalette &original)
{
    switch (appearance) {
    case AppAppearance::light:
        return lightPalette();
    case AppAppearance::dark:
        return darkPalette();
    case AppAppearance::system:
        break;
    }
    switch (desktop) {
    case ColorScheme::Preference::dark:
        return darkPalette();
    case ColorScheme::Preference::light:
        return original.color(QPalette::Window).lightness() < 128 ? lightPalette() : original;
    case ColorScheme::Preference::none:
        break;
    }
    return original;
}

QPalette AppearanceController::lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(239, 239, 239));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    palette.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
    // Quiet text, yet readable: at least 4.5 : 1 on the window and on grouped rows.
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 158));
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    palette.setColor(QPalette::Button, QColor(239, 239, 239));
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    palette.setColor(QPalette::BrightText, QColor(255, 255, 255));
    palette.setColor(QPalette::Light, QColor(255, 255, 255));
    palette.setColor(QPalette::Midlight, QColor(202, 202, 202));
    palette.setColor(QPalette::Mid, QColor(184, 184, 184));
    palette.setColor(QPalette::Dark, QColor(159, 159, 159));
    palette.setColor(QPalette::Shadow, QColor(118, 118, 118));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    palette.setColor(QPalette::LinkVisited, QColor(255, 0, 255));
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, QColor(190, 190, 190));
    return palette;
}

QPalette AppearanceController::darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(45, 45, 48));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    palette.setColor(QPalette::Base, QColor(30, 30, 32));
    palette.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
    palette.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    palette.setColor(QPalette::ToolTipText, QColor(235, 235, 235));
    palette.setColor(QPalette::PlaceholderText, QColor(235, 235, 235, 153));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    palette.setColor(QPalette::Button, QColor(58, 58, 62));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    palette.setColor(QPalette::BrightText, QColor(255, 255, 255));
    palette.setColor(QPalette::Light, QColor(75, 75, 80));
    palette.setColor(QPalette::Midlight, QColor(62, 62, 66));
    palette.setColor(QPalette::Mid, QColor(40, 40, 43));
    palette.setColor(QPalette::Dark, QColor(25, 25, 27));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Link, QColor(100, 160, 255));
    palette.setColor(QPalette::LinkVisited, QColor(200, 130, 255));
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    return palette;
}
