#include "FramewrightCore/Storage/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    return QStringLiteral("%1 %2: %3")
        .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(errno)));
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
        return { false, systemError("Could not create", temporary) };
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        Result failure { false, systemError("Could not write", temporary) };
        ::close(fd);
        ::unlink(temporaryName.constData());
        return failure;
    }
    if (::close(fd) != 0) {
        Result failure { false, systemError("Could not close", temporary) };
        ::unlink(temporaryName.constData());
        return failure;
    }
    if (beforeRenameHook() && !beforeRenameHook()(temporary))
        return { false, QStringLiteral("Interrupted before replacing %1").arg(path) };
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        Result failure { false, systemError("Could not replace", path) };
        ::unlink(temporaryName.constData());
        return failure;
    }
    if (!syncFolder(folder))
        return { false, systemError("Could not flush the folder of", path), true };
    return { true, {}, true };
}

Result copy(const QString &sourcePath, const QString &targetPath)
{
    const int source = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return { false, systemError("Could not open", sourcePath) };

    const QFileInfo target(targetPath);
    const QString folder = target.absolutePath();
    const QString temporary = folder + QLatin1String("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QLatin1String(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Result failure { false, systemError("Could not create", temporary) };
        ::close(source);
        return failure;
    }
    auto fail = [&](const char *what, const QString &path) {
        Result failure { false, systemError(what, path) };
        ::close(fd);
        ::close(source);
        ::unlink(temporaryName.constData());
        return failure;
    };

    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail("Could not read", sourcePath);
        }
        if (got == 0)
            break;
        if (!writeAll(fd, QByteArray::fromRawData(buffer.constData(), got)))
            return fail("Could not write", temporary);
    }
    if (::fsync(fd) != 0)
        return fail("Could not write", temporary);
    ::close(source);
    if (::close(fd) != 0) {
        Result failure { false, systemError("Could not close", temporary) };
        ::unlink(temporaryName.constData());
        return failure;
    }
    if (beforeRenameHook() && !beforeRenameHook()(temporary))
        return { false, QStringLiteral("Interrupted before replacing %1").arg(targetPath) };
    if (::rename(temporaryName.constData(), QFile::encodeName(targetPath).constData()) != 0) {
        Result failure { false, systemError("Could not replace", targetPath) };
        ::unlink(temporaryName.constData());
        return failure;
    }
    if (!syncFolder(folder))
        return { false, systemError("Could not flush the folder of", targetPath), true };
    return { true, {}, true };
}

Result link(const QString &existingPath, const QString &linkPath)
{
    if (::link(QFile::encodeName(existingPath).constData(), QFile::encodeName(linkPath).constData()) != 0)
        return { false, systemError("Could not link", linkPath) };
    if (!syncFolder(QFileInfo(linkPath).absolutePath()))
        return { false, systemError("Could not flush the folder of", linkPath), true };
    return { true, {}, true };
}

Result createFolder(const QString &folderPath)
{
    // Find the deepest folder that exists, then create the rest downwards, one flushed entry at a time.
    QStringList missing;
    QString path = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    while (!QFileInfo(path).isDir()) {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return { false, QStringLiteral("Could not create the folder %1: %2 is in the way").arg(folderPath, path) };
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0
            && !(errno == EEXIST && QFileInfo(folder).isDir()))
            return { false, systemError("Could not create the folder", folder) };
        if (!syncFolder(QFileInfo(folder).path()))
            return { false, systemError("Could not flush the folder of", folder) };
    }
    return { true, {} };
}

} // namespace AtomicFile
