#include "FramewrightCore/Library/LibraryLock.h"

#include "FramewrightCore/Library/LibraryFileOperations.h"
#include "FramewrightCore/Storage/AtomicFile.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString lockPath(const QString &rootPath)
{
    return rootPath + QLatin1Char('/') + QLatin1String(LibraryLock::fileName);
}

QString systemError(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

struct Holder
{
    bool held = false;
    qint64 pid = 0; // 0 when the file does not say
    QString contact;
};

// The lock file reads "<pid>\n<contact>\n".
Holder readHolder(const QString &rootPath)
{
    Holder holder;
    const int fd = ::open(
        QFile::encodeName(lockPath(rootPath)).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return holder;
    // A shared lock is refused only while someone holds the exclusive one.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::close(fd);
        return holder;
    }
    holder.held = errno == EWOULDBLOCK;
    char buffer[4096];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    ::close(fd);
    if (got <= 0)
        return holder;
    const QList<QByteArray> lines = QByteArray(buffer, got).split('\n');
    holder.pid = lines.value(0).toLongLong();
    holder.contact = QFile::decodeName(lines.value(1));
    return holder;
}

} // namespace

std::unique_ptr<LibraryLock> LibraryLock::acquire(const QString &rootPath, const QString &contact, QString *error)
{
    // The lock is often the first thing in a new library: its folder is made private as the store makes it.
    const AtomicFile::Result folder = AtomicFile::createFolder(rootPath, LibraryFileOperations::folderMode);
    if (!folder.ok) {
        if (error)
            *error = folder.error;
        return nullptr;
    }
    const QString path = lockPath(rootPath);
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        if (error)
            *error = systemError(QStringLiteral("Could not open %1").arg(path));
        return nullptr;
    }
    // Whoever asks whether the library is held takes a shared lock for a moment: try a few times.
    int lockError = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        lockError = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        if (lockError != EWOULDBLOCK)
            break;
        ::usleep(10000);
    }
    if (lockError != 0) {
        errno = lockError;
        if (error) {
            *error = lockError == EWOULDBLOCK
                ? QStringLiteral("Another Lumatrope uses the library in %1.").arg(rootPath)
                : systemError(QStringLiteral("Could not lock %1").arg(path));
        }
        ::close(fd);
        return nullptr;
    }
    const QByteArray record = QByteArray::number(qint64(::getpid())) + '\n' + QFile::encodeName(contact) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, record.constData(), size_t(record.size()), 0) != record.size()) {
        // The lock holds all the same; only a later start cannot reach this program.
        if (error)
            *error = systemError(QStringLiteral("Could not write %1").arg(path));
    }
    return std::unique_ptr<LibraryLock>(new LibraryLock(fd));
}

LibraryLock::~LibraryLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString LibraryLock::holderContact(const QString &rootPath)
{
    const Holder holder = readHolder(rootPath);
    return holder.held ? holder.contact : QString();
}

bool LibraryLock::heldElsewhere(const QString &rootPath)
{
    const Holder holder = readHolder(rootPath);
    return holder.held && holder.pid != qint64(::getpid());
}
