#include "Framewright/Library/RecoveredTakes.h"

#include "FramewrightCore/Storage/AtomicFile.h"
#include "Platform/Media/FragmentedMovie.h"
#include "Platform/Recording/TakeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecoveredTakes {

namespace {

QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// A name in the folder that nothing has yet.
QString freeTarget(const QString &folder, const QString &fileName)
{
    const QString base = fileName.chopped(4); // ".mp4"
    QString target = folder + QLatin1Char('/') + fileName;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = folder + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".mp4");
    return target;
}

// Moves the file, copying it when the folder is on another file system (the temporary folder often is).
bool move(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    if (::rename(source.constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        *error = systemError(QStringLiteral("Could not move"), from);
        return false;
    }
    const AtomicFile::Result copied = AtomicFile::createCopy(from, to);
    if (!copied.ok) {
        *error = copied.error;
        return false;
    }
    if (::unlink(source.constData()) != 0)
        *error = systemError(QStringLiteral("Could not remove"), from);
    return true;
}

} // namespace

Swept sweep(const QString &temporaryFolder, const QString &recoveredFolder)
{
    Swept swept;
    if (temporaryFolder.isEmpty())
        return swept;
    const QStringList names = QDir(temporaryFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    bool madeRecovered = false;
    for (const QString &name : names) {
        if (!TakeFiles::isMovieName(name))
            continue;
        const QString path = temporaryFolder + QLatin1Char('/') + name;
        struct stat info = {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)) {
            swept.errors.append(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
            continue;
        }
        const qint64 playable = FragmentedMovie::playableLength(file);
        if (playable == 0) {
            file.close();
            if (file.remove())
                swept.removed.append(path);
            else
                swept.errors.append(QStringLiteral("Could not remove %1: %2").arg(path, file.errorString()));
            continue;
        }
        // The piece of the fragment that was being written would only trouble a player.
        if (playable < file.size() && !file.resize(playable))
            swept.errors.append(QStringLiteral("Could not shorten %1: %2").arg(path, file.errorString()));
        file.close();
        if (!madeRecovered) {
            const AtomicFile::Result created = AtomicFile::createFolder(recoveredFolder);
            if (!created.ok) {
                swept.errors.append(created.error);
                break;
            }
            madeRecovered = true;
        }
        const QString target = freeTarget(recoveredFolder, name);
        QString error;
        if (move(path, target, &error))
            swept.recovered.append(target);
        if (!error.isEmpty())
            swept.errors.append(error);
    }
    if (!swept.recovered.isEmpty()) {
        AtomicFile::syncFolder(recoveredFolder);
        AtomicFile::syncFolder(temporaryFolder);
    }
    return swept;
}

} // namespace RecoveredTakes
