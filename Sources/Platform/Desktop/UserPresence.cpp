#include "Platform/Desktop/UserPresence.h"

#include "Platform/X11/XcbConnection.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

#include <xcb/screensaver.h>

#include <cstdlib>

namespace UserPresence {

std::optional<double> idleSeconds(const std::shared_ptr<XcbConnection> &display)
{
    if (!display || !display->get())
        return std::nullopt;
    xcb_connection_t *connection = display->get();
    const xcb_screensaver_query_info_cookie_t cookie = xcb_screensaver_query_info(connection, display->root());
    xcb_generic_error_t *error = nullptr;
    xcb_screensaver_query_info_reply_t *reply = xcb_screensaver_query_info_reply(connection, cookie, &error);
    std::free(error);
    if (!reply)
        return std::nullopt;
    const double seconds = reply->ms_since_user_input / 1000.0;
    std::free(reply);
    return seconds;
}

bool screenLocked()
{
    const QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        QDBusInterface properties(QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1/session/auto"), QStringLiteral("org.freedesktop.DBus.Properties"),
            system);
        properties.setTimeout(500);
        const QDBusReply<QDBusVariant> locked = properties.call(
            QStringLiteral("Get"), QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("LockedHint"));
        if (locked.isValid())
            return locked.value().variant().toBool();
    }
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), session);
    saver.setTimeout(500);
    const QDBusReply<bool> active = saver.call(QStringLiteral("GetActive"));
    return active.isValid() && active.value();
}

} // namespace UserPresence
