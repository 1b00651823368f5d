/*
 * Gives every file that is dragged out a new folder of its own, so files of equal name never
 * collide, and later clears such folders by age. The functions share no state: the caller hands
 * the same folder to both, and the plain UUID names that write() creates are the ones sweep()
 * looks for.
 */
#include "Framewright/Editor/EditorDragFolder.h"

#include "Platform/Paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <sys/stat.h>

namespace EditorDragFolder {

QString path()
{
    return Paths::temporaryFolder(QStringLiteral("Lumatrope Drags"));
}

void sweep(const QString &folder, const QDateTime &now)
{
    if (folder.isEmpty())
        return;
    const qint64 oldest = now.toSecsSinceEpoch() - 3600;
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // Only the folders we made: a UUID in its plain form, nothing else in this folder is ours.
        const QUuid id = QUuid::fromString(name);
        // QUuid::fromString also reads braces and capitals, so the id is turned back into text and
        // must equal the name exactly.
        if (id.isNull() || id.toString(QUuid::WithoutBraces) != name)
            continue;
        const QString entry = folder + QLatin1Char('/') + name;
        struct stat info = {};
        // lstat describes a link itself and not its target, so a link to a folder fails the
        // S_ISDIR test below.
        const bool dated = ::lstat(QFile::encodeName(entry).constData(), &info) == 0;
        if (dated && !S_ISDIR(info.st_mode))
            continue; // a link or a file under our name is not ours to remove
        // A folder exactly an hour old stays: with now at 10000 the limit is 6400, so 6400 is kept
        // and 6399 goes.
        if (dated && info.st_mtime >= oldest)
            continue;
        QDir(entry).removeRecursively();
    }
}

std::optional<QString> write(const QString &folder, const QString &name, const QByteArray &data)
{
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString sub = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return std::nullopt;
    QSaveFile file(sub + QLatin1Char('/') + name);
    // QSaveFile writes to a temporary file and renames it on commit, so a half-written file never
    // appears under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return std::nullopt;
    return file.fileName();
}

} // namespace EditorDragFolder
