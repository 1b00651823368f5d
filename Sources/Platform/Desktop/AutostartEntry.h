#pragma once

#include <QString>

// The XDG autostart entry that opens the application when the user logs in:
// $XDG_CONFIG_HOME/autostart/lumatrope.desktop.
namespace AutostartEntry {

QString filePath();

// Whether the entry exists and is switched on: a desktop entry that is neither Hidden nor
// disabled through X-GNOME-Autostart-enabled (as the desktops that read autostart honour them).
bool isEnabled();

// Writes the entry (atomically) for the given executable, or removes it. Answers whether the file
// now says what was asked.
bool setEnabled(bool on, const QString &executablePath);

// The program the entry starts: the first word of its Exec value, unquoted; empty without an entry.
QString program();

// The flag the entry's Exec line hands the program: started that way, it starts quietly to its tray icon.
inline constexpr char atLoginFlag[] = "--at-login";

// The Exec value for one program path, quoted the way desktop entry files require.
QString execValue(const QString &executablePath);

} // namespace AutostartEntry
