/*
 * Finds an application's icon in two steps: its desktop file gives an icon name or path, which is
 * then loaded from the theme or from disk. Successful results are cached under the identifier
 * exactly as given.
 */
#include "Framewright/History/AppIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString AppIcons::iconName(const QString &desktopFileID)
{
    // An id must be a bare file name; a slash would make it a path into other folders.
    if (desktopFileID.isEmpty() || desktopFileID.contains(QLatin1Char('/')))
        return {};
    // The suffix is optional: "viewer" and "viewer.desktop" find the same file.
    const QString file = desktopFileID.endsWith(QLatin1String(".desktop")) ? desktopFileID
                                                                           : desktopFileID + QStringLiteral(".desktop");
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, file);
    if (path.isEmpty())
        return {};
    // Desktop files are INI-like; only the one plain key is read from them.
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    return entry.value(QStringLiteral("Icon")).toString().trimmed();
}

QIcon AppIcons::icon(const CaptureApp &app)
{
    if (!app.bundleID || app.bundleID->isEmpty())
        return {};
    const auto cached = m_cache.constFind(*app.bundleID);
    if (cached != m_cache.cend())
        return *cached;
    const QString name = iconName(*app.bundleID);
    QIcon found;
    // The Icon entry may hold an absolute path to an image or a theme name.
    if (QFileInfo(name).isAbsolute() && QFileInfo::exists(name))
        found = QIcon(name);
    else if (!name.isEmpty())
        found = QIcon::fromTheme(name);
    if (found.isNull())
        return {};
    m_cache.insert(*app.bundleID, found);
    return found;
}
