/*
 * Runs a dbus-daemon whose configuration, socket and service files lie in one temporary folder.
 * start() writes the configuration, launches the daemon and reads its address, which connect()
 * needs, so start() comes first. Services from installStalledService() leave a process id file in
 * the same folder, and the destructor uses these to end what the bus launched.
 */
#include "Support/PrivateBus.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// The file closes on return, so its contents are on hand for the daemon once this answers true.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

} // namespace

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus()
{
    // Qt keeps a named connection in a process-wide table until it is removed by name; start()
    // opened this one.
    QDBusConnection::disconnectFromBus(QStringLiteral("fw-private-bus-probe"));
    // The stalled services' programs wrote their process ids.
    const QDir folder(m_folder.path());
    for (const QString &file : folder.entryList({ QStringLiteral("*.pid") }, QDir::Files)) {
        QFile pidFile(folder.filePath(file));
        if (pidFile.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 pid = pidFile.readAll().trimmed().toLongLong(&ok);
            // Zero or a negative number would make kill() address whole groups of processes, and 1
            // is init.
            if (ok && pid > 1)
                ::kill(pid_t(pid), SIGKILL);
        }
    }
    // The daemon ends here, before the members are destroyed and m_folder removes the folder it
    // listens in.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

bool PrivateBus::start()
{
    if (!m_folder.isValid() || !QDir(m_folder.path()).mkpath(QStringLiteral("services")))
        return false;
    const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
    // With unix:dir the daemon picks a socket name itself inside the folder, so parallel tests do
    // not collide. The policy lets clients own names freely and overhear calls.
    const QByteArray text
        = QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                            "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=")
        + m_folder.path().toUtf8() + QByteArrayLiteral("</listen>\n  <servicedir>") + m_folder.path().toUtf8()
        + QByteArrayLiteral("/services</servicedir>\n"
                            "  <policy context=\"default\">\n"
                            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                            "    <allow eavesdrop=\"true\"/>\n"
                            "    <allow own=\"*\"/>\n"
                            "  </policy>\n"
                            "</busconfig>\n");
    if (!writeFile(config, text))
        return false;
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays the direct child that m_daemon can watch and end.
    m_daemon.setArguments(
        { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    // Messages on standard error must not mix with the address line.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000))
        return false;
    // A whole line is awaited, as a partial read would cut the address short.
    if (!QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // A successful connection proves that the bus accepts clients, not merely that it printed an
    // address.
    return !m_address.isEmpty() && connect(QStringLiteral("fw-private-bus-probe")).isConnected();
}

QDBusConnection PrivateBus::connect(const QString &connectionName) const
{
    return QDBusConnection::connectToBus(m_address, connectionName);
}

bool PrivateBus::installStalledService(const QString &name)
{
    // start() makes this folder too, but a service may be installed before it.
    if (!QDir(m_folder.path()).mkpath(QStringLiteral("services")))
        return false;
    const QString pidFile = m_folder.filePath(name + QStringLiteral(".pid"));
    // The shell writes its own process id, and exec then puts sleep in the same process, so the
    // number in the file is the one to kill.
    const QByteArray service = QByteArrayLiteral("[D-BUS Service]\nName=") + name.toUtf8()
        + QByteArrayLiteral("\nExec=/bin/sh -c 'echo $$ > ") + pidFile.toUtf8()
        + QByteArrayLiteral("; exec sleep 300'\n");
    return writeFile(m_folder.filePath(QStringLiteral("services/") + name + QStringLiteral(".service")), service);
}
