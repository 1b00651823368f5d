#pragma once

#include <QString>

#include <functional>
#include <optional>

class PreferencesStore;

// The user's own wallpaper picture: a copy of the chosen file in the wallpaper folder, named by the
// preferences.
namespace WallpaperPicture {

// "wallpaper-" and eight upper-case hexadecimal digits of a new UUID, then the source's extension in
// lower case.
QString newFileName(const QString &sourcePath);

// The file operations, replaced by tests.
struct Files
{
    std::function<bool(const QString &folder)> makeFolder;
    std::function<bool(const QString &from, const QString &to)> copy;
    std::function<bool(const QString &path)> remove;
};
Files systemFiles();

struct Outcome
{
    std::optional<QString> fileName; // the new picture's name, when it was stored
    QString error; // why not, otherwise
};

// Copies the chosen picture into the folder first; only once the copy is there are the preferences
// switched to it, and only then is the previous copy removed (never the new one). On any failure
// nothing changes: the previous picture stays named and on disk.
Outcome store(const QString &chosenPath, const QString &folder, PreferencesStore &preferences, const Files &files);

} // namespace WallpaperPicture
