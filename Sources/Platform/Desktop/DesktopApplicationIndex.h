#pragma once

#include "Platform/Desktop/DesktopEntry.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

// The installed applications' .desktop files, found by the WM_CLASS of a window. Read on first use and
// again whenever one of the applications folders has changed. Used by one thread at a time.
class DesktopApplicationIndex
{
public:
    // The applications folders in XDG order ($XDG_DATA_HOME, then $XDG_DATA_DIRS) and the locale's
    // suffixes for translated names, read from the environment now.
    DesktopApplicationIndex();
    DesktopApplicationIndex(const QStringList &applicationFolders, const QStringList &localeSuffixes);

    static QStringList standardApplicationFolders();

    // The entry of the application whose windows carry this WM_CLASS: one that names the class (or the
    // instance) as its StartupWMClass, else one whose id is the class or the instance, ignoring case,
    // else one whose reverse-domain id ends in it.
    std::optional<DesktopEntry> find(const QString &instanceName, const QString &className);

private:
    void refreshIfChanged();

    QStringList m_folders;
    QStringList m_localeSuffixes;
    QList<QDateTime> m_stamps;
    QDateTime m_readAt; // when the folders were last read
    bool m_loaded = false;
    QList<DesktopEntry> m_entries; // unique ids; earlier folders win
};
