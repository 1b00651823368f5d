#pragma once

#include <QByteArray>
#include <QProcess>

// What the program sends the session's notification daemon, read off the bus: a desktop session that
// runs a daemon shows the program's missable notices there instead of in its own notice window.
class NotifyCalls
{
public:
    NotifyCalls();
    ~NotifyCalls(); // stops the monitor by its process id
    NotifyCalls(const NotifyCalls &) = delete;
    NotifyCalls &operator=(const NotifyCalls &) = delete;

    // Whether a monitor listens; false where dbus-monitor cannot start.
    bool listening() const { return m_listening; }
    // Whether a Notify call seen so far carries this text (its summary or its body).
    bool sent(const QByteArray &text);

private:
    QProcess m_monitor;
    QByteArray m_seen;
    bool m_listening = false;
};
