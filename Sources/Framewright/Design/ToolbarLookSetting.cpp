/*
 * Keeps no copy of the look: reads and writes go straight to the preferences store, and the
 * store's change notice is passed on as this object's own signal only when the look's key changed.
 */
#include "Framewright/Design/ToolbarLookSetting.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"

ToolbarLookSetting::ToolbarLookSetting(PreferencesStore &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
    connect(&m_preferences, &PreferencesStore::valuesChanged, this, [this](const QStringList &keys) {
        if (keys.contains(ToolbarLooks::storedKey))
            Q_EMIT FramewrightToolbarLookDidChange();
    });
}

ToolbarLook ToolbarLookSetting::look() const
{
    return ToolbarLooks::current(m_preferences.completeView());
}

void ToolbarLookSetting::setLook(ToolbarLook look)
{
    m_preferences.set(ToolbarLooks::storedKey, ToolbarLooks::rawValue(look));
}
