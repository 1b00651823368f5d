#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>

// The desktop's notification daemon (org.freedesktop.Notifications on the session bus), asked without
// ever waiting on the GUI thread: whether a daemon owns the name is learnt asynchronously at start and
// followed from then on, and every notification is sent asynchronously with a deadline.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    struct Notification
    {
        QString summary;
        QString body;
        QString iconName; // a themed icon name, or empty
        // Buttons, where the daemon shows them: (key, label) pairs.
        QList<QPair<QString, QString>> actions;
        // Stays until the user closes it (the daemon's "expire_timeout" 0) rather than the daemon's default.
        bool resident = false;
    };

    // The session bus.
    explicit DesktopNotifications(QObject *parent = nullptr);
    // Another bus (tests hand a private one).
    explicit DesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);

    static constexpr std::chrono::milliseconds deadline { 2000 };

    // A daemon owns the name, as last learnt; false until the first answer comes.
    bool daemonPresent() const { return m_present; }
    // The first look at the bus ended (tests, and whoever wants to wait for it).
    bool presenceKnown() const { return m_known; }

    // Sends a notification (once the first look at the bus is back). `delivered` is called once: true when the daemon
    // took it, false when it refused, no daemon answered or the deadline passed. `invoked` is called with an action's
    // key when the user chooses one of its buttons.
    void notify(const Notification &notification, std::function<void(bool delivered)> delivered,
        std::function<void(const QString &actionKey)> invoked = {});

Q_SIGNALS:
    // daemonPresent() changed, or the first answer came.
    void presenceChanged();

private Q_SLOTS:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void setPresent(bool present);

    QDBusConnection m_bus;
    bool m_present = false;
    bool m_known = false;
    QHash<uint, std::function<void(const QString &)>> m_invoked;
};
