#pragma once

#include <QString>

// Where Lumatrope keeps things on Linux. "Application Support" is $XDG_DATA_HOME (~/.local/share).
namespace Paths {

QString dataHome(); // $XDG_DATA_HOME, or ~/.local/share when unset, empty or relative
QString configHome(); // $XDG_CONFIG_HOME, or ~/.config likewise

// The library folder: $FRAMEWRIGHT_LIBRARY_ROOT when set and not empty, else <data home>/Framewright.
QString libraryRoot();
QString modelFolder(); // <data home>/com.quillmoor.framewright/ImageRecognition
QString wallpaperFolder(); // <data home>/Framewright/Wallpaper
QString preferencesFile(); // <config home>/com.quillmoor.framewright/preferences.json
QString autostartFile(); // <config home>/autostart/lumatrope.desktop

// The per-user private temporary folder "lumatrope-<uid>" under $TMPDIR (or /tmp), mode 0700. Its owner
// and mode are checked before use; a folder that another user owns (or that is a link, or open to
// others) is refused and a fresh private folder made instead. Empty, with *error set, when none can be had.
QString privateTemporaryFolder(QString *error = nullptr);
// A named folder inside the private temporary folder ("Lumatrope Drags" ...), created 0700 on demand.
QString temporaryFolder(const QString &name, QString *error = nullptr);

// The install prefix's share/lumatrope (resources), found beside the executable's bin/.
QString resourceFolder();
// libexec/lumatrope/SearchRuntime/<arch>/ beside the executable's bin/.
QString searchRuntimeFolder();

} // namespace Paths
