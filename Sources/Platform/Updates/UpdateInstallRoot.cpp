#include "Platform/Updates/UpdateInstallRoot.h"

#include "FramewrightCore/ReleaseNotes/AppVersion.h"
#include "FramewrightCore/Updates/UpdateFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

UpdateInstallRoot::UpdateInstallRoot(QString root) : m_root(std::move(root))
{ }

std::optional<UpdateInstallRoot> UpdateInstallRoot::containing(const QString &executable)
{
    const QFileInfo program(executable);
    const QDir bin = program.absoluteDir();
    QDir version = bin;
    if (bin.dirName() != u"bin" || !version.cdUp() || !UpdateFeed::isPlainVersion(version.dirName()))
        return std::nullopt;
    QDir versions = version;
    if (!versions.cdUp() || versions.dirName() != u"versions")
        return std::nullopt;
    QDir root = versions;
    if (!root.cdUp())
        return std::nullopt;
    if (!QFileInfo(root.filePath(QStringLiteral("current"))).isSymLink())
        return std::nullopt;
    if (::access(QFile::encodeName(root.absolutePath()).constData(), W_OK) != 0)
        return std::nullopt;
    return UpdateInstallRoot(root.absolutePath());
}

QString UpdateInstallRoot::launcherFor(const QString &executable)
{
    const std::optional<UpdateInstallRoot> root = containing(executable);
    return root ? root->program() : executable;
}

QString UpdateInstallRoot::versionFolder(const QString &version) const
{
    return m_root + QStringLiteral("/versions/") + version;
}

QString UpdateInstallRoot::program() const
{
    return m_root + QStringLiteral("/current/bin/lumatrope");
}

QString UpdateInstallRoot::currentVersion() const
{
    const QString target = QFile::symLinkTarget(m_root + QStringLiteral("/current"));
    if (target.isEmpty())
        return {};
    const QString name = QFileInfo(target).fileName();
    return UpdateFeed::isPlainVersion(name) ? name : QString();
}

QString UpdateInstallRoot::stagingFolder(QString *error) const
{
    const QString path = m_root + QStringLiteral("/.staging");
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot make the staging folder: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat status
    {
    };
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        if (error)
            *error = QStringLiteral("the staging folder is not a private folder");
        return {};
    }
    if ((status.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("the staging folder cannot be made private");
        return {};
    }
    return path;
}

QString UpdateInstallRoot::makeCurrent(const QString &version) const
{
    if (!UpdateFeed::isPlainVersion(version))
        return QStringLiteral("not a version: \"%1\"").arg(version);
    const QString current = currentVersion();
    if (!current.isEmpty() && AppVersion::compare(version, current) <= 0)
        return QStringLiteral("%1 is not newer than the installed %2").arg(version, current);
    const QFileInfo program(versionFolder(version) + QStringLiteral("/bin/lumatrope"));
    if (!program.isFile() || program.isSymLink() || !program.isExecutable())
        return QStringLiteral("version %1 is not unpacked").arg(version);

    const QByteArray fresh = QFile::encodeName(m_root + QStringLiteral("/.current-new"));
    const QByteArray link = QFile::encodeName(m_root + QStringLiteral("/current"));
    ::unlink(fresh.constData());
    const QByteArray target = QFile::encodeName(QStringLiteral("versions/") + version);
    if (::symlink(target.constData(), fresh.constData()) != 0)
        return QStringLiteral("cannot make the new link: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (::rename(fresh.constData(), link.constData()) != 0) {
        const int failure = errno;
        ::unlink(fresh.constData());
        return QStringLiteral("cannot swap the current link: %1").arg(QString::fromLocal8Bit(std::strerror(failure)));
    }
    return {};
}

QStringList UpdateInstallRoot::pruneOldVersions(const QString &running) const
{
    if (!UpdateFeed::isPlainVersion(running) || currentVersion() != running)
        return {};
    QStringList older;
    const QDir versions(m_root + QStringLiteral("/versions"));
    for (const QString &name : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QFileInfo folder(versions.filePath(name));
        if (UpdateFeed::isPlainVersion(name) && !folder.isSymLink() && AppVersion::compare(name, running) < 0)
            older.append(name);
    }
    std::sort(
        older.begin(), older.end(), [](const QString &a, const QString &b) { return AppVersion::compare(a, b) > 0; });
    QStringList removed;
    for (qsizetype i = 1; i < older.size(); ++i) {
        if (QDir(versions.filePath(older.at(i))).removeRecursively())
            removed.append(older.at(i));
    }
    return removed;
}
