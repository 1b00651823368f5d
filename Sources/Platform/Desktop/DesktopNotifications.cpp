/*
 * Sends notifications over D-Bus and keeps track of whether a daemon is there to take them. The
 * constructor subscribes to owner changes and to the daemon's signals, then asks the bus once who
 * is there; both routes end in setPresent(). notify() waits for that first answer, fails early
 * when no daemon is present, and otherwise sends the call with a time limit. A successful reply
 * yields the notification's id, under which the action callback is kept until the daemon reports
 * the notification closed.
 */
#include "Platform/Desktop/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <memory>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifications::DesktopNotifications(QObject *parent)
    : DesktopNotifications(QDBusConnection::sessionBus(), parent)
{ }

DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected()) {
        // Put off to the event loop, so that whoever creates the object can still connect to
        // presenceChanged() before it fires.
        QTimer::singleShot(0, this, [this] { setPresent(false); });
        return;
    }
    // Watching starts before the question below is sent, so a daemon that comes or goes in between
    // is not missed.
    auto *watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &newOwner) { setPresent(!newOwner.isEmpty()); });
    // Signals matched by path and interface: naming the service would make Qt look its owner up with a
    // blocking call.
    m_bus.connect(
        QString(), path, interfaceName, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    m_bus.connect(QString(), path, interfaceName, QStringLiteral("NotificationClosed"), this,
        SLOT(notificationClosed(uint, uint)));
    // Asks the bus itself, which never starts a daemon for the question: an installed daemon that is
    // not running counts as absent, as one that cannot start would.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    ask << service;
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, int(deadline.count())), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // A change of owner seen meanwhile is newer than this answer.
        if (!m_known)
            setPresent(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                && reply.arguments().first().toBool());
    });
}

void DesktopNotifications::setPresent(bool present)
{
    // The first answer counts as a change even when it is false, because waiting notify() calls
    // depend on the signal.
    const bool changed = !m_known || present != m_present;
    // Both fields are set before the signal: a waiting notify() runs again from inside it and must
    // find the presence known.
    m_known = true;
    m_present = present;
    if (changed)
        Q_EMIT presenceChanged();
}

void DesktopNotifications::notify(const Notification &notification, std::function<void(bool delivered)> delivered,
    std::function<void(const QString &actionKey)> invoked)
{
    // Asked before the first look at the bus came back: sent once it does, within the same deadline.
    if (m_bus.isConnected() && !m_known) {
        // Shared by the signal connection and the timer below, each of which holds its own copy of
        // the lambda; the first to run clears it and the other does nothing.
        auto pending = std::make_shared<bool>(true);
        auto send = [this, pending, notification, delivered, invoked] {
            if (!*pending)
                return;
            *pending = false;
            if (m_known)
                notify(notification, delivered, invoked);
            else if (delivered)
                delivered(false);
        };
        connect(this, &DesktopNotifications::presenceChanged, this, send, Qt::SingleShotConnection);
        QTimer::singleShot(deadline, this, send);
        return;
    }
    if (!m_bus.isConnected() || !m_present) {
        // The failure is reported from the event loop too, so `delivered` does not run before
        // notify() has returned.
        QTimer::singleShot(0, this, [delivered = std::move(delivered)] {
            if (delivered)
                delivered(false);
        });
        return;
    }
    // The protocol wants one flat list in which keys and labels alternate: key1, label1, key2,
    // label2.
    QStringList actions;
    for (const auto &[key, label] : notification.actions)
        actions << key << label;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("Notify"));
    // The 0 after the name asks for a new notification instead of replacing one. The last argument
    // is the expiry: 0 for never, -1 for the daemon's own choice.
    call << QStringLiteral("Lumatrope") << uint(0) << notification.iconName << notification.summary << notification.body
         << actions << QVariantMap { { QStringLiteral("desktop-entry"), QStringLiteral("lumatrope") } }
         << (notification.resident ? 0 : -1);
    // The answer and the deadline race; whichever comes first decides, once.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(delivered));
    // An empty function marks the decision as made, which also covers a caller that passed no
    // callback. It is emptied before the call, so the callback cannot be entered twice.
    auto decide = [once](bool ok) {
        if (!*once)
            return;
        auto callback = std::move(*once);
        *once = nullptr;
        callback(ok);
    };
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(deadline.count())), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
        [this, decide, invoked = std::move(invoked)](QDBusPendingCallWatcher *answer) {
            answer->deleteLater();
            const QDBusMessage reply = answer->reply();
            // The reply to Notify carries the id the daemon gave the notification.
            const bool ok = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
            if (ok && invoked)
                m_invoked.insert(reply.arguments().first().toUInt(), invoked);
            decide(ok);
        });
    QTimer::singleShot(deadline, this, [decide] { decide(false); });
}

void DesktopNotifications::actionInvoked(uint id, const QString &actionKey)
{
    // The daemon's signals can concern other programs' notifications as well; ids not stored here
    // are ignored.
    const auto found = m_invoked.constFind(id);
    if (found == m_invoked.constEnd())
        return;
    // Copied out of the hash, because the callback may lead to changes in m_invoked while it is
    // still running.
    const std::function<void(const QString &)> invoked = found.value();
    invoked(actionKey);
}

void DesktopNotifications::notificationClosed(uint id, uint)
{
    m_invoked.remove(id);
}
