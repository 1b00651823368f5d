#include "FramewrightCore/Storage/RegularFile.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace RegularFile {

namespace {

QString tooLarge(const QString &path, qint64 maxBytes)
{
    return QStringLiteral("%1 is larger than %2.").arg(path, QLocale::c().formattedDataSize(maxBytes));
}

QString systemError(const char *what, const QString &path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

Stamp stamp(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return stampOf(info);
}

Stamp stampOf(const struct stat &info)
{
    Stamp s;
    s.exists = true;
    s.device = quint64(info.st_dev);
    s.inode = quint64(info.st_ino);
    s.size = qint64(info.st_size);
    s.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    s.changedNs = qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return s;
}

Handle::Handle(Handle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
    , m_error(std::move(other.m_error))
    , m_missing(other.m_missing)
{ }

Handle &Handle::operator=(Handle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_error = std::move(other.m_error);
        m_missing = other.m_missing;
    }
    return *this;
}

Handle::~Handle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer that may never come. The
// type is judged on the open descriptor, so nothing can be swapped in between the look and the read.
Handle open(const QString &path, qint64 maxBytes, Links links)
{
    Handle handle;
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        handle.m_missing = errno == ENOENT;
        handle.m_error = errno == ELOOP && links == Links::refuse
            ? QStringLiteral("%1 is a link, not a file.").arg(path)
            : systemError("Could not open", path);
        return handle;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        handle.m_error = systemError("Could not read", path);
    else if (!S_ISREG(info.st_mode))
        handle.m_error = QStringLiteral("%1 is not a regular file.").arg(path);
    else if (qint64(info.st_size) > maxBytes)
        handle.m_error = tooLarge(path, maxBytes);
    if (!handle.m_error.isEmpty()) {
        ::close(fd);
        return handle;
    }
    // Reads from a regular file never wait anyway; blocking mode keeps them plain for every reader.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle.m_fd = fd;
    handle.m_size = qint64(info.st_size);
    return handle;
}

std::optional<QString> refusal(const QString &path, qint64 maxBytes, Links links)
{
    const Handle handle = open(path, maxBytes, links);
    if (!handle.ok())
        return handle.error();
    return std::nullopt;
}

Read read(const QString &path, qint64 maxBytes, Links links)
{
    Read result;
    const Handle handle = open(path, maxBytes, links);
    if (!handle.ok()) {
        result.error = handle.error();
        result.missing = handle.missing();
        return result;
    }
    // The file may grow while it is read; it is never read past the limit.
    QByteArray bytes(qsizetype(handle.size()) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > maxBytes) {
                result.error = tooLarge(path, maxBytes);
                return result;
            }
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(maxBytes) + 1));
        }
        const ssize_t got = ::read(handle.descriptor(), bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.error = systemError("Could not read", path);
            return result;
        }
        if (got == 0)
            break;
        size += got;
    }
    if (size > maxBytes) {
        result.error = tooLarge(path, maxBytes);
        return result;
    }
    bytes.truncate(size);
    result.bytes = std::move(bytes);
    return result;
}

} // namespace RegularFile
