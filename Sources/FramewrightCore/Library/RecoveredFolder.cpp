#include "FramewrightCore/Library/RecoveredFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace RecoveredFolder {

QString path(const QString &libraryRoot)
{
    return libraryRoot + QLatin1String("/Recovered");
}

QStringList files(const QString &folder)
{
    QList<QFileInfo> found;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isFile() && !info.isSymLink())
            found.append(info);
    }
    std::stable_sort(found.begin(), found.end(),
        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    QStringList paths;
    for (const QFileInfo &info : std::as_const(found))
        paths.append(info.filePath());
    return paths;
}

QString notice(int count)
{
    const QString what = count == 1 ? QStringLiteral("1 capture is kept here")
                                    : QStringLiteral("%1 captures are kept here").arg(count);
    return what
        + QStringLiteral(" because the library had no record of them: Lumatrope ended while it was storing them, or "
                         "while it was recording. They stay in the “Recovered” folder until you move them: Show in "
                         "Folder opens it, and a double-click opens one.");
}

} // namespace RecoveredFolder
