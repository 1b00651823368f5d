#include "Platform/Desktop/UserTrash.h"

#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserTrash {

namespace {

constexpr mode_t trashFolderMode = 0700;

bool failed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// "name", then "name 2.ext", "name 3.ext" …
QString candidateName(const QString &name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral("%1 %2").arg(name).arg(n);
    return QStringLiteral("%1 %2%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

QString folder()
{
    return XdgFolders::dataHome() + QLatin1String("/Trash");
}

QByteArray trashInfo(const QString &absolutePath, const QDateTime &deletedAt)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(absolutePath, "/")
        + QByteArrayLiteral("\nDeletionDate=") + deletedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8()
        + '\n';
}

bool moveToTrash(const QString &path, QString *error, const QDateTime &deletedAt)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray source = QFile::encodeName(absolute);
    struct stat info = {};
    if (::lstat(source.constData(), &info) != 0)
        return failed(error, systemError(QStringLiteral("Could not find"), absolute));
    if (!S_ISREG(info.st_mode))
        return failed(error, QStringLiteral("%1 is not a regular file; Lumatrope leaves it alone.").arg(absolute));

    const QString trash = folder();
    for (const QString &part : { trash + QLatin1String("/files"), trash + QLatin1String("/info") }) {
        const AtomicFile::Result made = AtomicFile::createFolder(part, trashFolderMode);
        if (!made.ok)
            return failed(error, made.error);
    }

    // The info file is made first, exclusively: it claims the name in the trash, so that two programs
    // trashing at once (a file manager and we) never share one.
    const QString name = QFileInfo(absolute).fileName();
    for (int n = 1; n < 10000; ++n) {
        const QString chosen = candidateName(name, n);
        const QString infoPath = trash + QLatin1String("/info/") + chosen + QLatin1String(".trashinfo");
        const QString target = trash + QLatin1String("/files/") + chosen;
        const QByteArray infoName = QFile::encodeName(infoPath);
        const int fd = ::open(infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failed(error, systemError(QStringLiteral("Could not create"), infoPath));
        }
        struct stat taken = {};
        if (::lstat(QFile::encodeName(target).constData(), &taken) == 0) {
            // A file without its info file: the name is taken all the same.
            ::close(fd);
            ::unlink(infoName.constData());
            continue;
        }
        const bool written = writeAll(fd, trashInfo(absolute, deletedAt)) && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            const QString why = systemError(QStringLiteral("Could not write"), infoPath);
            ::unlink(infoName.constData());
            return failed(error, why);
        }
        const QByteArray targetName = QFile::encodeName(target);
        if (::rename(source.constData(), targetName.constData()) != 0) {
            if (errno != EXDEV) {
                const QString why = systemError(QStringLiteral("Could not move"), absolute);
                ::unlink(infoName.constData());
                return failed(error, why);
            }
            // Another file system: a complete copy first, then the original goes.
            const AtomicFile::Result copied = AtomicFile::createCopy(absolute, target, info.st_mode & 07777);
            if (!copied.ok || ::unlink(source.constData()) != 0) {
                const QString why
                    = copied.ok ? systemError(QStringLiteral("Could not remove"), absolute) : copied.error;
                ::unlink(targetName.constData());
                ::unlink(infoName.constData());
                return failed(error, why);
            }
        }
        AtomicFile::syncFolder(trash + QLatin1String("/files"));
        AtomicFile::syncFolder(trash + QLatin1String("/info"));
        AtomicFile::syncFolder(QFileInfo(absolute).absolutePath());
        return true;
    }
    return failed(error, QStringLiteral("The trash has no free name for %1.").arg(name));
}

} // namespace UserTrash
