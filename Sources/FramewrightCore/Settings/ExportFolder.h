#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The export folder: the folder stored under "exportDirectory" when it names one, else "Screenshots" in
// the user's Pictures folder, where the desktops keep screenshots. The standard folder is made when a
// save first needs it (a fresh account lacks it, and a save into it, or a file panel opened on it, would
// otherwise fail); a chosen folder is kept as stored and never made.
namespace ExportFolder {

QString key(); // "exportDirectory"

QString path(const QVariantMap &completeView);
// From the value stored under the key alone.
QString path(const QVariant &stored);

// <Pictures>/Screenshots, not made: Pictures as `xdg-user-dir PICTURES` names it (user-dirs.dirs
// under the config home), else ~/Pictures.
QString standardPath();

} // namespace ExportFolder
