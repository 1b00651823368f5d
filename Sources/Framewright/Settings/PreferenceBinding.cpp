#include "Framewright/Settings/PreferenceBinding.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"

PreferenceBinding::PreferenceBinding(PreferencesStore &preferences, QString key, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_key(std::move(key))
{
    connect(&m_preferences, &PreferencesStore::valuesChanged, this, [this](const QStringList &keys) {
        if (keys.contains(m_key))
            Q_EMIT changed();
    });
}

QVariant PreferenceBinding::value() const
{
    return m_preferences.value(m_key);
}

void PreferenceBinding::write(const QVariant &value)
{
    const QVariant stored = m_preferences.value(m_key);
    // A value of another type (a number stored where a Boolean belongs) is replaced, not kept.
    if (stored.isValid() && stored.metaType() == value.metaType() && stored == value)
        return;
    m_preferences.set(m_key, value);
}
