#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own: a dbus-daemon started (and ended, by its process id) by the
// test, with a folder of activatable services the test writes. A service can be installed but never
// start (its program sleeps without taking the name), as a desktop service that hangs at start.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts the daemon; answers whether it listens.
    bool start();
    QString address() const { return m_address; }
    // A new connection to the bus under a name of the test's choosing.
    QDBusConnection connect(const QString &connectionName) const;
    // Installs `name` as a service the bus starts on demand, whose program never takes the name.
    // Before start(), or the bus notices it within a moment (it watches the folder).
    bool installStalledService(const QString &name);

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};
