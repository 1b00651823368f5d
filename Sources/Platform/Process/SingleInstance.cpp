#include "Platform/Process/SingleInstance.h"

#include "FramewrightCore/Library/LibraryLock.h"
#include "Platform/Paths/Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtDebug>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a start waits for the running instance to take its files. The instance answers from
// its event loop, which it reaches only after it has started up; on a busy machine, with a score of
// starts at once, that takes seconds, and many more for a build with run-time checks. Only one
// that has not answered by then is reported: a holder that is truly stuck keeps a start waiting
// this long, a slow one would otherwise lose the files handed to the start.
constexpr int answerBoundMs = 30000;
constexpr unsigned long retryPauseMs = 20;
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

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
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

SingleInstance::Role SingleInstance::claim(const QStringList &filesToForward, const QString &actionToForward)
{
    QJsonArray files;
    for (const QString &file : filesToForward)
        files.append(QFileInfo(file).absoluteFilePath());
    // A plain list of files is what every start sent before actions existed, and still says the same.
    m_message = actionToForward.isEmpty() ? QJsonDocument(files).toJson(QJsonDocument::Compact)
                                          : QJsonDocument(QJsonObject { { QStringLiteral("files"), files },
                                                              { QStringLiteral("action"), actionToForward } })
                                                .toJson(QJsonDocument::Compact);
    m_message += '\n';
    const QDeadlineTimer deadline(answerBoundMs);
    for (;;) {
        if (m_lock->tryLock(0)) {
            if (!listen())
                return Role::failed;
            return claimLibrary(deadline);
        }
        switch (forward(m_socketPath, deadline)) {
        case Handover::taken:
            return Role::forwarded;
        case Handover::unanswered:
            m_error = QStringLiteral("Another Lumatrope holds the lock but does not answer.");
            return Role::failed;
        case Handover::unreachable:
            break;
        }
        // The holder took the lock a moment ago and does not listen yet, or it is leaving and the
        // lock is about to be free: look again shortly.
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("Another Lumatrope holds the lock but does not answer.");
            return Role::failed;
        }
        QThread::msleep(retryPauseMs);
    }
}

bool SingleInstance::listen()
{
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        m_error = QStringLiteral("Could not listen on %1: %2").arg(m_socketPath, m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::stopListening()
{
    // The socket goes before the lock, so that the next holder's socket is never the one removed.
    // Starts waiting on this socket see it close unanswered and look again.
    m_server->close();
    delete m_server;
    m_server = nullptr;
    QFile::remove(m_socketPath);
    m_lock->unlock();
}

SingleInstance::Role SingleInstance::claimLibrary(const QDeadlineTimer &deadline)
{
    if (m_libraryRoot.isEmpty())
        return Role::primary;
    for (;;) {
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
        // library: it takes the files, or this start must not run at all. Its contact may still be
        // the previous holder's for a moment after it took the lock.
        const QString holder = LibraryLock::holderContact(m_libraryRoot);
        const Handover handover = !holder.isEmpty() && holder != m_socketPath && isOurSocket(holder)
            ? forward(holder, deadline)
            : Handover::unreachable;
        if (handover == Handover::taken) {
            stopListening();
            return Role::forwarded;
        }
        if (handover == Handover::unanswered || deadline.hasExpired())
            break;
        QThread::msleep(retryPauseMs);
    }
    stopListening();
    m_error = QStringLiteral("Another Lumatrope uses this library (%1) and does not answer.").arg(m_libraryRoot);
    return Role::failed;
}

SingleInstance::Handover SingleInstance::forward(const QString &socketPath, const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return Handover::unreachable;
    socket.write(m_message);
    // The answer tells us the files were taken, not merely sent. A holder answers from its event
    // loop, which it reaches only once it has started up: wait for it up to the deadline. A holder
    // that closes without answering never read the files (it was not the one instance after all,
    // or it is leaving), so they may go to the next one.
    while (!socket.canReadLine()) {
        if (socket.bytesToWrite() > 0 ? socket.waitForBytesWritten(remainingMs(deadline))
                                      : socket.waitForReadyRead(remainingMs(deadline)))
            continue;
        if (socket.state() != QLocalSocket::ConnectedState && !socket.canReadLine())
            return Handover::unreachable;
        if (deadline.hasExpired())
            return Handover::unanswered;
    }
    return socket.readLine().trimmed() == "ok" ? Handover::taken : Handover::unreachable;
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
    const QJsonArray list
        = document.isArray() ? document.array() : document.object().value(QLatin1String("files")).toArray();
    QStringList files;
    for (const QJsonValue &value : list) {
        if (value.isString() && QDir::isAbsolutePath(value.toString()))
            files.append(value.toString());
    }
    const QString action = document.object().value(QLatin1String("action")).toString();
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    // Acting on the files may run a modal alert, whose event loop would delete this socket while its
    // read handler is still on the stack: act only after the handler has returned.
    QMetaObject::invokeMethod(
        this,
        [this, files, action] {
            if (!action.isEmpty())
                Q_EMIT actionReceived(action);
            if (action.isEmpty() || !files.isEmpty())
                Q_EMIT filesReceived(files);
        },
        Qt::QueuedConnection);
}
