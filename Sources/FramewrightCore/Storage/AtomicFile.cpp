#include "FramewrightCore/Storage/AtomicFile.h"

#include "FramewrightCore/Storage/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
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
    return write(path, [&bytes](const Sink &sink) { return sink(bytes); });
}

namespace {

// Hands everything the producer makes to the open file; the first failure says why.
bool produceInto(int fd, const QString &path, const Producer &produce, Result &failure)
{
    const Sink sink = [&](QByteArrayView bytes) {
        if (!failure.error.isEmpty())
            return false;
        if (writeAll(fd, QByteArray::fromRawData(bytes.data(), bytes.size())))
            return true;
        failure = { false, systemError("Could not write", path) };
        return false;
    };
    if (produce(sink))
        return true;
    if (failure.error.isEmpty())
        failure = { false, QStringLiteral("Stopped writing %1").arg(path) };
    return false;
}

// Reads a regular file in pieces into the sink, through the one check of files that were named: a
// pipe or a device in place of a file cannot hang the caller or feed it without end.
Producer fileContents(const QString &sourcePath, QString &readError)
{
    return [&readError, sourcePath](const Sink &sink) {
        const RegularFile::Handle source = RegularFile::open(sourcePath, RegularFile::mediaLimit);
        if (!source.ok()) {
            readError = QStringLiteral("Could not copy %1: %2").arg(sourcePath, source.error());
            return false;
        }
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(source.descriptor(), buffer.data(), size_t(buffer.size()));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                readError = systemError("Could not read", sourcePath);
                return false;
            }
            if (got == 0)
                break;
            if (!sink(QByteArrayView(buffer.constData(), got)))
                return false;
        }
        return true;
    };
}

} // namespace

namespace {

// Creates a file that must not exist yet, fills it and flushes it to disk; on any failure the file
// is removed again, so a caller never finds a half-written file under that name. With a mode, the
// file gets exactly that mode whatever the umask says.
Result writeNewFile(const QString &path, const Producer &produce, std::optional<mode_t> mode = std::nullopt)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0644));
    if (fd < 0)
        return { false, systemError("Could not create", path) };
    Result failure;
    if (mode && ::fchmod(fd, *mode) != 0) {
        failure = { false, systemError("Could not set the mode of", path) };
        ::close(fd);
        ::unlink(name.constData());
        return failure;
    }
    if (!produceInto(fd, path, produce, failure) || ::fsync(fd) != 0) {
        if (failure.error.isEmpty())
            failure = { false, systemError("Could not write", path) };
        ::close(fd);
        ::unlink(name.constData());
        return failure;
    }
    if (::close(fd) != 0) {
        failure = { false, systemError("Could not close", path) };
        ::unlink(name.constData());
        return failure;
    }
    return { true, {} };
}

} // namespace

Result write(const QString &path, const Producer &produce, std::optional<mode_t> wanted)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QString temporary = folder + QLatin1String("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QLatin1String(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);

    // The replacement keeps the permissions the user gave the file (a private 0600 stays private).
    std::optional<mode_t> mode = wanted;
    struct stat existing = {};
    if (!mode && ::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;

    Result written = writeNewFile(temporary, produce, mode);
    if (!written.ok)
        return written;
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

Result create(const QString &path, const Producer &produce, std::optional<mode_t> mode)
{
    const QByteArray name = QFile::encodeName(path);
    Result failure = writeNewFile(path, produce, mode);
    if (!failure.ok)
        return failure;
    if (!syncFolder(QFileInfo(path).absolutePath())) {
        failure = { false, systemError("Could not flush the folder of", path) };
        ::unlink(name.constData());
        return failure;
    }
    return { true, {}, true };
}

Result createCopy(const QString &sourcePath, const QString &targetPath, std::optional<mode_t> mode)
{
    QString readError;
    const Result result = create(targetPath, fileContents(sourcePath, readError), mode);
    if (!result.ok && !readError.isEmpty())
        return { false, readError };
    return result;
}

Result link(const QString &existingPath, const QString &linkPath)
{
    if (::link(QFile::encodeName(existingPath).constData(), QFile::encodeName(linkPath).constData()) != 0)
        return { false, systemError("Could not link", linkPath) };
    if (!syncFolder(QFileInfo(linkPath).absolutePath()))
        return { false, systemError("Could not flush the folder of", linkPath), true };
    return { true, {}, true };
}

Result createFolder(const QString &folderPath, mode_t mode)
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
        if (::mkdir(QFile::encodeName(folder).constData(), mode) != 0
            && !(errno == EEXIST && QFileInfo(folder).isDir()))
            return { false, systemError("Could not create the folder", folder) };
        if (!syncFolder(QFileInfo(folder).path()))
            return { false, systemError("Could not flush the folder of", folder) };
    }
    return { true, {} };
}

} // namespace AtomicFile
