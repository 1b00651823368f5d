#include "Support/DesktopServiceStandIns.h"

#include <QDBusMessage>
#include <QTimer>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

bool isColorScheme(const QString &nameSpace, const QString &key)
{
    return nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme");
}

} // namespace

bool PortalSettingsStandIn::serve(QDBusConnection bus)
{
    m_bus = bus;
    return bus.registerObject(portalPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && bus.registerService(portalService);
}

void PortalSettingsStandIn::withdraw()
{
    m_bus.unregisterService(portalService);
    m_bus.unregisterObject(portalPath);
}

void PortalSettingsStandIn::announce(quint32 value)
{
    colorScheme = value;
    Q_EMIT SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
        QDBusVariant(QVariant::fromValue(value)));
}

void PortalSettingsStandIn::reply(const QVariant &value)
{
    ++questions;
    setDelayedReply(true);
    const QDBusMessage asked = message();
    QDBusConnection bus = connection();
    const QDBusMessage answerMessage = asked.createReply(QVariant::fromValue(QDBusVariant(value)));
    switch (answer) {
    case StandInAnswer::atOnce:
        bus.send(answerMessage);
        break;
    case StandInAnswer::late:
        QTimer::singleShot(lateMs, this, [bus, answerMessage]() mutable { bus.send(answerMessage); });
        break;
    case StandInAnswer::never:
        break;
    }
}

QDBusVariant PortalSettingsStandIn::ReadOne(const QString &nameSpace, const QString &key)
{
    if (!knowsReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method “ReadOne”"));
        return {};
    }
    if (!isColorScheme(nameSpace, key)) {
        sendErrorReply(
            QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return {};
    }
    reply(QVariant::fromValue(colorScheme));
    return {};
}

QDBusVariant PortalSettingsStandIn::Read(const QString &nameSpace, const QString &key)
{
    if (!isColorScheme(nameSpace, key)) {
        sendErrorReply(
            QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return {};
    }
    // The older interface wraps the value's variant in another.
    reply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(colorScheme))));
    return {};
}

bool NotificationsStandIn::serve(QDBusConnection bus)
{
    m_bus = bus;
    return bus.registerObject(
               notificationsPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && bus.registerService(notificationsService);
}

void NotificationsStandIn::withdraw()
{
    m_bus.unregisterService(notificationsService);
    m_bus.unregisterObject(notificationsPath);
}

void NotificationsStandIn::choose(uint id, const QString &actionKey)
{
    Q_EMIT ActionInvoked(id, actionKey);
}

uint NotificationsStandIn::Notify(const QString &appName, uint, const QString &appIcon, const QString &summary,
    const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
{
    const uint id = m_nextId++;
    received.append({ id, appName, appIcon, summary, body, actions, hints, timeout });
    if (answer == StandInAnswer::never) {
        setDelayedReply(true);
        return 0;
    }
    return id;
}

QStringList NotificationsStandIn::GetCapabilities()
{
    return { QStringLiteral("actions"), QStringLiteral("body") };
}

void NotificationsStandIn::CloseNotification(uint id)
{
    Q_EMIT NotificationClosed(id, 3);
}
