#include "Framewright/Capture/WallpaperPicture.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/DesktopSettings.h"
#include "FramewrightCore/Storage/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace WallpaperPicture {

QString newFileName(const QString &sourcePath)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    return QStringLiteral("wallpaper-") + uuid + QLatin1Char('.') + QFileInfo(sourcePath).suffix().toLower();
}

Files systemFiles()
{
    Files files;
    // The folder lies inside the library, whose folders are the user's alone.
    files.makeFolder = [](const QString &folder) { return AtomicFile::createFolder(folder, 0700).ok; };
    files.copy = [](const QString &from, const QString &to) { return AtomicFile::createCopy(from, to).ok; };
    files.remove = [](const QString &path) { return QFile::remove(path); };
    return files;
}

Outcome store(const QString &chosenPath, const QString &folder, PreferencesStore &preferences, const Files &files)
{
    if (!files.makeFolder(folder))
        return { std::nullopt, QStringLiteral("The folder %1 could not be created.").arg(folder) };
    const std::optional<QString> previous = DesktopSettings(preferences.completeView()).pictureFile;
    const QString name = newFileName(chosenPath);
    const QString target = QDir(folder).filePath(name);
    if (!files.copy(chosenPath, target))
        return { std::nullopt, QStringLiteral("The picture could not be copied to %1.").arg(folder) };
    // The user's own values, put back as they were (an absent one removed again) if the write fails.
    const QVariantMap before { { DesktopSettings::Key::pictureFile,
                                   preferences.persistentValue(DesktopSettings::Key::pictureFile) },
        { DesktopSettings::Key::wallpaper, preferences.persistentValue(DesktopSettings::Key::wallpaper) } };
    if (!preferences.set({ { DesktopSettings::Key::pictureFile, name },
            { DesktopSettings::Key::wallpaper, QStringLiteral("picture") } })) {
        // A store that could not write keeps the values in memory: they go back to naming the old copy.
        preferences.set(before);
        files.remove(target);
        return { std::nullopt, QStringLiteral("The settings could not be saved.") };
    }
    // The settings read only plain file names, so the old copy is inside the folder.
    if (previous && *previous != name)
        files.remove(QDir(folder).filePath(*previous));
    return { name, QString() };
}

} // namespace WallpaperPicture
