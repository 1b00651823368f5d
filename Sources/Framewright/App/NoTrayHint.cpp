/*
 * Gives a single notice on a desktop without a tray. start() only arms a timer and look() decides
 * after it, both stopping early once the stored noTrayHintShown flag is set.
 */
#include "Framewright/App/NoTrayHint.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FirstRunSettings.h"

#include <QTimer>

NoTrayHint::NoTrayHint(PreferencesStore &preferences, Notices &notices, TrayAvailable trayAvailable, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_notices(notices), m_trayAvailable(std::move(trayAvailable))
{ }

void NoTrayHint::start()
{
    if (FirstRunSettings(m_preferences.completeView()).noTrayHintShown)
        return;
    QTimer::singleShot(pause, this, &NoTrayHint::look);
}

void NoTrayHint::look()
{
    // An empty function counts as a tray that is there, so no hint is given.
    if (!m_trayAvailable || m_trayAvailable())
        return;
    if (FirstRunSettings(m_preferences.completeView()).noTrayHintShown)
        return;
    // Stored before the notice goes out, so a second look that was already waiting stops at the
    // check above.
    m_preferences.set(FirstRunSettings::Key::noTrayHintShown, true);
    m_notices.showMissable(title(), message(), QStringLiteral("info.circle"));
    Q_EMIT hinted();
}

QString NoTrayHint::title()
{
    return QStringLiteral("Lumatrope is running");
}

QString NoTrayHint::message()
{
    return QStringLiteral("This desktop shows no tray icons. Start Lumatrope again to open its library; its hot keys "
                          "work all the time.");
}
