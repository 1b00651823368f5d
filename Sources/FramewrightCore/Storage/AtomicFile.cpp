#include "FramewrightCore/Storage/AtomicFile.h"

#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

std::function<bool(const QString &)> &beforeRenameHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

QString systemError(const char *what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

void setBeforeRenameHookForTesting(std::function<bool(const QString &)> hook)
{
    beforeRenameHook() = std::move(hook);
}

bool syncFolder(const QString &folderPath)
{
    const int fd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

Result write(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QString temporary = folder + QLatin1String("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QLatin1String(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);

    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return {false, systemError("Could not create", temporary)};
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        Result failure{false, systemError("Could not write", temporary)};
        ::close(fd);
        ::unlink(temporaryName.constData());
        return failure;
    }
    if (::close(fd) != 0) {
        Result failure{false, systemError("Could not close", temporary)};
        ::unlink(temporaryName.constData());
        return failure;
    }
    if (beforeRenameHook() && !beforeRenameHook()(temporary))
        return {false, QStringLiteral("Interrupted before replacing %1").arg(path)};
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        Result failure{false, systemError("Could not replace", path)};
        ::unlink(temporaryName.constData());
        return failure;
    }
    if (!syncFolder(folder))
        return {false, systemError("Could not flush the folder of", path)};
    return {true, {}};
}

} // namespace AtomicFile
