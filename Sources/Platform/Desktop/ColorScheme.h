#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <chrono>

// Whether the desktop prefers light or dark windows, where it says so: the XDG desktop portal's
// "color-scheme" setting, else the dark variant of the GTK theme the session names.
//
// The portal is asked asynchronously: the bus may have to start it, and a portal that is installed but
// hangs never answers. Until it answers (or when it cannot) the preference is the GTK theme's; its
// answer, and every SettingChanged it sends later, change the preference and emit changed(). GUI thread.
class ColorScheme : public QObject
{
    Q_OBJECT

public:
    enum class Preference { none, light, dark };

    // Asks the portal on the session bus at once.
    explicit ColorScheme(QObject *parent = nullptr);
    // Asks the portal on `bus` (tests hand a private bus).
    explicit ColorScheme(const QDBusConnection &bus, QObject *parent = nullptr);

    // What is known now; never waits.
    Preference preference() const { return m_preference; }
    // The portal answered the first question (or sent a change since).
    bool portalAnswered() const { return m_portalAnswered; }

    // How long the first question may take before the program stops waiting for its answer: a late
    // answer after that still applies, it only no longer counts as the launch's.
    static constexpr std::chrono::milliseconds deadline { 3000 };

    // The portal's value: 1 prefers dark, 2 prefers light, anything else states no preference.
    static Preference fromPortalValue(quint32 value);
    // A GTK theme name ("Adwaita:dark", "Arc-Dark") read as a preference; none when it says nothing.
    static Preference fromThemeName(const QString &themeName);

Q_SIGNALS:
    // The preference changed: the portal answered, or reported a new colour scheme.
    void changed();
    // The first question ended: answered, refused, or past its deadline (tests, and whoever waits).
    void settled();

private Q_SLOTS:
    void portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void ask(const QString &method);
    void takePortalValue(const QVariant &value);
    void settle();

    QDBusConnection m_bus;
    Preference m_fallback = Preference::none;
    Preference m_preference = Preference::none;
    bool m_portalAnswered = false;
    bool m_settled = false;
};
