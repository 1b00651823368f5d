#pragma once

#include <QString>
#include <QStringList>

// The XDG base folders with their standard fallbacks. A value that is unset, empty or relative counts
// as unset (the XDG rules call relative paths invalid), and a fallback lies below the home folder.
namespace XdgFolders {

// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome();
// $XDG_CONFIG_HOME, else ~/.config.
QString configHome();
// The absolute folders of $XDG_DATA_DIRS in order, else /usr/local/share and /usr/share.
QStringList dataDirs();

} // namespace XdgFolders
