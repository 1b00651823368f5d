#include "Platform/Process/SingleInstance.h"

#include "FramewrightCore/Library/LibraryLock.h"
#include "Platform/Paths/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtDebug>

#include <sys/socket.h>
#include <sys/stat.h>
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

// A socket of ours: the path in a lock file is followed only to where this user listens.
bool isOurSocket(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
        && info.st_uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &libraryRoot, QObject *parent)
    : QObject(parent), m_libraryRoot(libraryRoot)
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
            return claimLibrary(filesToForward);
        }
        if (forward(m_socketPath, filesToForward))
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

SingleInstance::Role SingleInstance::claimLibrary(const QStringList &filesToForward)
{
    if (m_libraryRoot.isEmpty())
        return Role::primary;
    QString error;
    m_libraryLock = LibraryLock::acquire(m_libraryRoot, m_socketPath, &error);
    if (m_libraryLock)
        return Role::primary;
    if (!LibraryLock::heldElsewhere(m_libraryRoot)) {
        // A library this program cannot even open a file in (read-only, missing disk) has no other
        // writer either; the program runs and reports failed saves as they come.
        qWarning().noquote() << "Lumatrope runs without holding its library:" << error;
        return Role::primary;
    }
    // Another instance that this one could not see (another runtime or temporary folder) writes the
    // library: it takes the files, or this start must not run at all.
    const QString holder = LibraryLock::holderContact(m_libraryRoot);
    const bool handedOver
        = !holder.isEmpty() && holder != m_socketPath && isOurSocket(holder) && forward(holder, filesToForward);
    m_server->close();
    delete m_server;
    m_server = nullptr;
    QFile::remove(m_socketPath);
    m_lock->unlock();
    if (handedOver)
        return Role::forwarded;
    m_error = QStringLiteral("Another Lumatrope uses this library (%1) and does not answer.").arg(m_libraryRoot);
    return Role::failed;
}

bool SingleInstance::forward(const QString &socketPath, const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { takeMessage(socket); });
    }
}

void SingleInstance::takeMessage(QLocalSocket *socket)
{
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
    socket->disconnectFromServer();
    // Acting on the files may run a modal alert, whose event loop would delete this socket while its
    // read handler is still on the stack: act only after the handler has returned.
    QMetaObject::invokeMethod(
        this, [this, files] { Q_EMIT filesReceived(files); }, Qt::QueuedConnection);
}
