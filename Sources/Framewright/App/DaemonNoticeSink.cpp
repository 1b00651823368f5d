#include "Framewright/App/DaemonNoticeSink.h"

#include "Platform/Desktop/DesktopNotifications.h"

bool DaemonNoticeSink::available() const
{
    // Until the bus has said, a daemon may be there: the notice is handed over and comes back if not.
    return !m_daemon.presenceKnown() || m_daemon.daemonPresent();
}

void DaemonNoticeSink::post(const Notice &notice, std::function<void()> notTaken)
{
    DesktopNotifications::Notification notification;
    notification.summary = notice.title;
    notification.body = notice.message;
    notification.iconName = QStringLiteral("lumatrope");
    if (!notice.actionTitle.isEmpty() && notice.action) {
        notification.actions.append({ QStringLiteral("default"), notice.actionTitle });
        notification.actions.append({ QStringLiteral("action"), notice.actionTitle });
    }
    if (!notice.laterTitle.isEmpty())
        notification.actions.append({ QStringLiteral("later"), notice.laterTitle });
    // A notice that waits for an answer stays until it gets one.
    notification.resident = !notice.laterTitle.isEmpty();
    m_daemon.notify(
        notification,
        [notTaken = std::move(notTaken)](bool delivered) {
            if (!delivered && notTaken)
                notTaken();
        },
        [action = notice.action, later = notice.later](const QString &key) {
            if ((key == QLatin1String("default") || key == QLatin1String("action")) && action)
                action();
            else if (key == QLatin1String("later") && later)
                later();
        });
}
