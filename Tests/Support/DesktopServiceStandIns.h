#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Stand-ins of the desktop's D-Bus services, served by the test itself on a bus of its choosing, each
// answering at once, late, or never (a service that hangs). They run on the test's own thread: a
// client that blocked its thread on them would get no answer until its own timeout.
enum class StandInAnswer { atOnce, late, never };
Q_DECLARE_METATYPE(StandInAnswer)

// The XDG desktop portal's Settings interface, with the appearance namespace's colour scheme only.
class PortalSettingsStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    quint32 colorScheme = 1; // 1 dark, 2 light
    StandInAnswer answer = StandInAnswer::atOnce;
    int lateMs = 1500;
    // Portals before 1.18 (Debian 12's 1.16) have Read only.
    bool knowsReadOne = true;
    int questions = 0;

    // Serves it on `bus` as org.freedesktop.portal.Desktop; false when the name is taken.
    bool serve(QDBusConnection bus);
    void withdraw();
    // The portal's signal for a new value.
    void announce(quint32 value);

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &nameSpace, const QString &key);
    QDBusVariant Read(const QString &nameSpace, const QString &key);

Q_SIGNALS:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void reply(const QVariant &value);
    QDBusConnection m_bus { QString() };
};

// A recorder of org.freedesktop.Notifications: keeps what it is asked to show.
class NotificationsStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Received
    {
        uint id = 0;
        QString appName;
        QString iconName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = -1;
    };

    StandInAnswer answer = StandInAnswer::atOnce;
    QList<Received> received;

    bool serve(QDBusConnection bus);
    void withdraw();
    // The user chose a button of a notification.
    void choose(uint id, const QString &actionKey);

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus { QString() };
    uint m_nextId = 1;
};
