#include "Platform/Process/SingleInstance.h"

#include "Platform/Paths/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int forwardTimeoutMs = 3000;
constexpr qint64 largestMessage = 1 << 20;

QString defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    return Paths::privateTemporaryFolder();
}

bool peerIsSameUser(const QLocalSocket *socket)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent) : QObject(parent)
{
    const QString base = folder.isEmpty() ? defaultFolder() : folder;
    m_socketPath = base + QStringLiteral("/lumatrope-%1.socket").arg(::getuid());
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral("/lumatrope-%1.lock").arg(::getuid()));
    m_lock->setStaleLockTime(0); // stale only when its process is gone, however old
}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
        QFile::remove(m_socketPath);
    }
}

SingleInstance::Role SingleInstance::claim(const QStringList &filesToForward)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_lock->tryLock(0)) {
            QLocalServer::removeServer(m_socketPath);
            m_server = new QLocalServer(this);
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            if (!m_server->listen(m_socketPath)) {
                m_error = QStringLiteral("Could not listen on %1: %2").arg(m_socketPath, m_server->errorString());
                return Role::failed;
            }
            connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
            return Role::primary;
        }
        if (forward(filesToForward))
            return Role::forwarded;
        // The holder may be starting up and not listening yet: give it a moment, then try again.
        QElapsedTimer waited;
        waited.start();
        QLocalSocket probe;
        while (waited.elapsed() < 500) {
            probe.connectToServer(m_socketPath);
            if (probe.waitForConnected(100))
                break;
        }
    }
    m_error = QStringLiteral("Another Lumatrope holds the lock but does not answer.");
    return Role::failed;
}

bool SingleInstance::forward(const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(forwardTimeoutMs))
        return false;
    QJsonArray array;
    for (const QString &file : files)
        array.append(QFileInfo(file).absoluteFilePath());
    socket.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    socket.write("\n");
    if (!socket.waitForBytesWritten(forwardTimeoutMs))
        return false;
    // The answer tells us the files were taken, not merely sent.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(forwardTimeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > largestMessage) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QJsonDocument document = QJsonDocument::fromJson(socket->readLine());
            QStringList files;
            if (document.isArray()) {
                for (const QJsonValue &value : document.array()) {
                    if (value.isString() && QDir::isAbsolutePath(value.toString()))
                        files.append(value.toString());
                }
            }
            socket->write("ok\n");
            socket->flush();
            Q_EMIT filesReceived(files);
        });
    }
}
