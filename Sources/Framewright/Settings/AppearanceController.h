#pragma once

#include "FramewrightCore/Settings/AppAppearance.h"
#include "Platform/Desktop/ColorScheme.h"

#include <QObject>
#include <QPalette>

#include <functional>

class PreferencesStore;

// Applies the appearance choice to the whole application: a light or a dark palette, or, for
// "system", the desktop's own (dark when the desktop prefers dark windows). Applied at launch and
// again whenever the stored choice or the desktop's preference changes; the desktop's preference is
// never waited for: a palette applied at launch changes again when the desktop's answer comes.
class AppearanceController : public QObject
{
    Q_OBJECT

public:
    using DesktopPreference = std::function<ColorScheme::Preference()>;

    explicit AppearanceController(PreferencesStore &preferences, QObject *parent = nullptr);
    AppearanceController(PreferencesStore &preferences, DesktopPreference desktopPreference, QObject *parent = nullptr);
    // Follows the desktop's preference as `scheme` learns it; takes it over.
    AppearanceController(PreferencesStore &preferences, ColorScheme *scheme, QObject *parent = nullptr);

    // Reads the choice afresh and applies it.
    void apply();
    // Keeps applying it on every change from now on.
    void follow();

    // The palette the choice gives, with the desktop's preference and the palette the application
    // started with.
    static QPalette paletteFor(AppAppearance appearance, ColorScheme::Preference desktop, const QPalette &original);
    static QPalette lightPalette();
    static QPalette darkPalette();

private:
    PreferencesStore &m_preferences;
    DesktopPreference m_desktopPreference;
    QPalette m_original;
    ColorScheme *m_colorScheme = nullptr;
    bool m_following = false;
};
