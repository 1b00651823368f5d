#pragma once

#include <QDBusVariant>
#include <QObject>

// Whether the desktop prefers light or dark windows, where it says so: the XDG desktop portal's
// "color-scheme" setting, else the dark variant of the GTK theme the session names.
class ColorScheme : public QObject
{
    Q_OBJECT

public:
    enum class Preference { none, light, dark };

    explicit ColorScheme(QObject *parent = nullptr);

    // Read afresh at every call.
    static Preference current();

    // The portal's value: 1 prefers dark, 2 prefers light, anything else states no preference.
    static Preference fromPortalValue(quint32 value);
    // A GTK theme name ("Adwaita:dark", "Arc-Dark") read as a preference; none when it says nothing.
    static Preference fromThemeName(const QString &themeName);

Q_SIGNALS:
    // The portal reported a new colour scheme.
    void changed();

private Q_SLOTS:
    void portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
};
