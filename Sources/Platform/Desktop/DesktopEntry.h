#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The parts of a freedesktop .desktop file that name an application.
struct DesktopEntry
{
    QString id; // the desktop file id without ".desktop", e.g. "org.kde.kate"
    QString name; // Name, localised where the file has a translation
    QString startupWMClass; // StartupWMClass, the WM_CLASS its windows carry

    friend bool operator==(const DesktopEntry &, const DesktopEntry &) = default;
};

namespace DesktopEntryFormat {

// The keys to look for a localised value under, best first: for "de_DE.UTF-8@euro" these are
// "de_DE@euro", "de_DE", "de@euro", "de".
QStringList localeSuffixes(const QString &localeName);

// The [Desktop Entry] group of an application's file; nothing for files that are not applications, are
// hidden (deleted by the user) or have no name.
std::optional<DesktopEntry> parse(const QByteArray &content, const QString &id, const QStringList &localeSuffixes);

// The desktop file id of a file below an applications folder: the relative path with "/" as "-".
QString idForRelativePath(const QString &relativePath);

} // namespace DesktopEntryFormat
