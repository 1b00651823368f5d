/*
 * Works out where the program's folders and files are, mostly by adding a fixed tail to a base
 * folder. The temporary folders are also created and checked: temporaryFolder builds on
 * privateTemporaryFolder, which settles the per-user parent and remembers it in a static guarded
 * by a mutex. Both report failure as an empty string, so callers must test for that before using
 * the path.
 */
#include "Platform/Paths/Paths.h"

#include "FramewrightCore/Library/LibraryLocation.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Storage/XdgFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSysInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Paths {

namespace {

QString systemTemporaryRoot()
{
    const QString value = qEnvironmentVariable("TMPDIR");
    // A relative value would shift with the working directory, so it counts as unset. Cleaning
    // drops a trailing slash: "/var/tmp/" becomes "/var/tmp".
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QStringLiteral("/tmp");
}

// A folder we may keep private files in: a real folder (not a link), ours, and closed to others.
bool isPrivateFolderOfOurs(const QByteArray &path)
{
    struct stat info;
    // lstat looks at the link itself where stat would follow it, so a link to one of our own
    // folders still fails the check.
    if (::lstat(path.constData(), &info) != 0)
        return false;
    // The mask covers every group and other bit: mode 0700 passes, while 0750 leaves 050 and is
    // refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString executableFolder()
{
    // Qt needs the application object to know its folder; before one exists, the kernel's link to
    // the running program gives the same answer.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QString dataHome()
{
    return XdgFolders::dataHome();
}

QString configHome()
{
    return XdgFolders::configHome();
}

QString libraryRoot()
{
    return LibraryLocation::rootPath();
}

QString modelFolder()
{
    return dataHome() + QLatin1String("/com.quillmoor.framewright/ImageRecognition");
}

QString wallpaperFolder()
{
    return dataHome() + QLatin1String("/Framewright/Wallpaper");
}

QString preferencesFile()
{
    return PreferencesStore::standardFilePath();
}

QString autostartFile()
{
    return configHome() + QLatin1String("/autostart/lumatrope.desktop");
}

QString privateTemporaryFolder(QString *error)
{
    static QMutex mutex;
    static QString chosen; // a fresh name, once picked, must stay the same for the whole run
    QMutexLocker lock(&mutex);

    const QString root = systemTemporaryRoot();
    const QString preferred = root + QStringLiteral("/lumatrope-%1").arg(::getuid());
    // The remembered folder is checked again on each call, since it may have been removed or
    // TMPDIR changed meanwhile; in either case a folder is chosen anew below.
    if (!chosen.isEmpty() && chosen.startsWith(root + QLatin1Char('/'))
        && isPrivateFolderOfOurs(QFile::encodeName(chosen)))
        return chosen;

    const QByteArray preferredName = QFile::encodeName(preferred);
    // Creating first and checking afterwards leaves no gap between the two. An existing name is no
    // error here, as an earlier run may have made the folder; the check below decides.
    if (::mkdir(preferredName.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Could not create %1: %2")
                         .arg(preferred, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (isPrivateFolderOfOurs(preferredName)) {
        chosen = preferred;
        return chosen;
    }

    // Someone else holds the name (or it is not private): never use it, take a fresh one.
    QByteArray pattern = preferredName + "-XXXXXX";
    // mkdtemp creates the folder with mode 0700 and writes the final name over the six X's, so the
    // pattern must be a writable buffer and is read back below.
    if (!::mkdtemp(pattern.data())) {
        if (error)
            *error = QStringLiteral("Could not create a private temporary folder in %1").arg(root);
        return {};
    }
    chosen = QFile::decodeName(pattern);
    return chosen;
}

QString temporaryFolder(const QString &name, QString *error)
{
    const QString parent = privateTemporaryFolder(error);
    if (parent.isEmpty())
        return {};
    const QString folder = parent + QLatin1Char('/') + name;
    const QByteArray folderName = QFile::encodeName(folder);
    // mkdir makes one level only, so a name with a slash in it fails unless the folders before the
    // last part exist.
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error
                = QStringLiteral("Could not create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (!isPrivateFolderOfOurs(folderName)) {
        if (error)
            *error = QStringLiteral("%1 is not a private folder").arg(folder);
        return {};
    }
    return folder;
}

QString resourceFolder()
{
    // The ".." is folded in the text alone: "/usr/bin" gives "/usr/share/lumatrope".
    return QDir::cleanPath(executableFolder() + QLatin1String("/../share/lumatrope"));
}

QString searchRuntimeFolder()
{
    QString arch = QSysInfo::currentCpuArchitecture();
    // Qt reports "arm64" where the folder is called "aarch64"; other names, such as "x86_64", are
    // used as they are.
    if (arch == QLatin1String("arm64"))
        arch = QStringLiteral("aarch64");
    return QDir::cleanPath(executableFolder() + QLatin1String("/../libexec/lumatrope/SearchRuntime/") + arch);
}

} // namespace Paths
