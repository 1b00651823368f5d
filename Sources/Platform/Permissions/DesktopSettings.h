#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Opening the desktop's own settings where the user can change what a feature needs. Linux desktops
// have no common address for their settings panes, so this starts the first settings program of the
// session's desktop that is installed, on the closest page it has.
namespace DesktopSettings {

enum class Page { screen, accessibility, microphone, camera, keyboard };

// The command lines tried for a page, best first: the current desktop's programs before the others.
// currentDesktop is $XDG_CURRENT_DESKTOP (a colon-separated list).
QList<QStringList> candidates(Page page, const QString &currentDesktop);

// The first candidate whose program is installed, its program as a full path; none when the session
// has no program that shows the page.
std::optional<QStringList> installed(Page page);

// Starts the first candidate whose program is installed; false when none could be started.
bool open(Page page);

} // namespace DesktopSettings
