#include "Support/NotifyCalls.h"

#include <csignal>

NotifyCalls::NotifyCalls()
{
    m_monitor.setProcessChannelMode(QProcess::MergedChannels);
    m_monitor.start(QStringLiteral("dbus-monitor"),
        { QStringLiteral("--session"),
            QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'") });
    m_listening = m_monitor.waitForStarted(10000);
    // The monitor prints its own signal once it has joined the bus: calls before that would be missed.
    if (m_listening)
        m_listening = m_monitor.waitForReadyRead(10000);
}

NotifyCalls::~NotifyCalls()
{
    if (m_monitor.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_monitor.processId()), SIGTERM);
    if (!m_monitor.waitForFinished(5000)) {
        ::kill(pid_t(m_monitor.processId()), SIGKILL);
        m_monitor.waitForFinished(5000);
    }
}

bool NotifyCalls::sent(const QByteArray &text)
{
    m_seen += m_monitor.readAll();
    return m_seen.contains(text);
}
