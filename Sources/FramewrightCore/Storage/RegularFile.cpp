#include "FramewrightCore/Storage/RegularFile.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

struct Opened
{
    int fd = -1;
    qint64 size = 0;
    QString error;
    bool missing = false;
};

// O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer that may never come.
Opened openChecked(const QString &path, qint64 maxBytes)
{
    Opened opened;
    opened.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (opened.fd < 0) {
        opened.missing = errno == ENOENT;
        opened.error = QStringLiteral("Could not open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return opened;
    }
    struct stat info = {};
    if (::fstat(opened.fd, &info) != 0)
        opened.error = QStringLiteral("Could not read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    else if (!S_ISREG(info.st_mode))
        opened.error = QStringLiteral("%1 is not a regular file.").arg(path);
    else if (qint64(info.st_size) > maxBytes)
        opened.error = QStringLiteral("%1 is larger than %2.").arg(path, QLocale::c().formattedDataSize(maxBytes));
    opened.size = qint64(info.st_size);
    if (!opened.error.isEmpty()) {
        ::close(opened.fd);
        opened.fd = -1;
    }
    return opened;
}

} // namespace

std::optional<QString> refusal(const QString &path, qint64 maxBytes)
{
    const Opened opened = openChecked(path, maxBytes);
    if (!opened.error.isEmpty())
        return opened.error;
    ::close(opened.fd);
    return std::nullopt;
}

Read read(const QString &path, qint64 maxBytes)
{
    Read result;
    const Opened opened = openChecked(path, maxBytes);
    if (!opened.error.isEmpty()) {
        result.error = opened.error;
        result.missing = opened.missing;
        return result;
    }
    // The file may grow while it is read; it is never read past the limit.
    QByteArray bytes(qsizetype(opened.size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > maxBytes) {
                result.error
                    = QStringLiteral("%1 is larger than %2.").arg(path, QLocale::c().formattedDataSize(maxBytes));
                ::close(opened.fd);
                return result;
            }
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(maxBytes) + 1));
        }
        const ssize_t got = ::read(opened.fd, bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.error
                = QStringLiteral("Could not read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(opened.fd);
            return result;
        }
        if (got == 0)
            break;
        size += got;
    }
    ::close(opened.fd);
    if (size > maxBytes) {
        result.error = QStringLiteral("%1 is larger than %2.").arg(path, QLocale::c().formattedDataSize(maxBytes));
        return result;
    }
    bytes.truncate(size);
    result.bytes = std::move(bytes);
    return result;
}

} // namespace RegularFile
