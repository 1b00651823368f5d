/*
 * Matches a window's instance and class names to an installed application's desktop entry. find()
 * first calls refreshIfChanged(), which compares the folders' modification times with those of the
 * last reading and rebuilds the whole list when they differ. It then tries three kinds of match,
 * from the most explicit to the loosest. Folder order matters throughout: an id found in an
 * earlier folder shuts out the same id in later ones.
 */
#include "Platform/Desktop/DesktopApplicationIndex.h"

#include "FramewrightCore/Storage/XdgFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>

// The nested defaults make LC_ALL win over LC_MESSAGES, and that over LANG.
DesktopApplicationIndex::DesktopApplicationIndex()
    : DesktopApplicationIndex(standardApplicationFolders(),
        DesktopEntryFormat::localeSuffixes(
            qEnvironmentVariable("LC_ALL", qEnvironmentVariable("LC_MESSAGES", qEnvironmentVariable("LANG")))))
{ }

DesktopApplicationIndex::DesktopApplicationIndex(
    const QStringList &applicationFolders, const QStringList &localeSuffixes)
    : m_folders(applicationFolders), m_localeSuffixes(localeSuffixes)
{ }

QStringList DesktopApplicationIndex::standardApplicationFolders()
{
    // The user's own folder comes first, so entries there override the system's.
    const QStringList roots = QStringList { XdgFolders::dataHome() } + XdgFolders::dataDirs();
    QStringList folders;
    for (const QString &root : roots)
        folders << root + QLatin1String("/applications");
    folders.removeDuplicates();
    return folders;
}

void DesktopApplicationIndex::refreshIfChanged()
{
    QList<QDateTime> stamps;
    for (const QString &folder : m_folders)
        stamps << QFileInfo(folder).lastModified();
    // A folder's time is as coarse as the file system's clock tick: a file added in the tick of the
    // last reading leaves it unchanged. Folders changed shortly before that reading are read again.
    // A time after the reading (a clock set back) says nothing of that tick and is not read again
    // at every call.
    const bool racy = std::any_of(stamps.cbegin(), stamps.cend(), [this](const QDateTime &stamp) {
        // A folder changed 400 ms before the last reading gives 400 and is read again, until a
        // reading falls a second or more after the change. A missing folder has no valid time and
        // gives -1, which never forces a reading.
        const qint64 beforeReading = stamp.isValid() ? stamp.msecsTo(m_readAt) : -1;
        return beforeReading >= 0 && beforeReading < 1000;
    });
    if (m_loaded && stamps == m_stamps && !racy)
        return;
    // These times were taken before the scan, so a file added while it runs shows as a changed
    // time at the next call.
    m_stamps = stamps;
    m_readAt = QDateTime::currentDateTime();
    m_loaded = true;
    m_entries.clear();
    QSet<QString> seen;
    for (const QString &folder : m_folders) {
        const QDir base(folder);
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files | QDir::Readable,
            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = DesktopEntryFormat::idForRelativePath(base.relativeFilePath(path));
            if (seen.contains(id))
                continue;
            seen.insert(id); // a hidden entry in an earlier folder also hides the later ones
            QFile file(path);
            // An oversized or unreadable file is skipped, yet its id stays taken by the line
            // above.
            if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
                continue;
            if (auto entry = DesktopEntryFormat::parse(file.readAll(), id, m_localeSuffixes))
                m_entries.append(*entry);
        }
    }
}

std::optional<DesktopEntry> DesktopApplicationIndex::find(const QString &instanceName, const QString &className)
{
    if (instanceName.isEmpty() && className.isEmpty())
        return std::nullopt;
    refreshIfChanged();
    QStringList keys;
    // The class name is tried before the instance name in each of the passes below.
    for (const QString &k : { className, instanceName }) {
        if (!k.isEmpty())
            keys << k;
    }
    // Each pass goes through both names before the next begins, so a declared StartupWMClass
    // matching the instance name beats an id matching the class name. This comparison is
    // case-sensitive, unlike the two after it.
    for (const QString &key : keys) {
        for (const DesktopEntry &e : m_entries) {
            if (!e.startupWMClass.isEmpty() && e.startupWMClass == key)
                return e;
        }
    }
    for (const QString &key : keys) {
        for (const DesktopEntry &e : m_entries) {
            if (e.id.compare(key, Qt::CaseInsensitive) == 0)
                return e;
        }
    }
    for (const QString &key : keys) {
        for (const DesktopEntry &e : m_entries) {
            // Matches the last part of a reverse-DNS id: "org.example.Viewer" is found by
            // "viewer". Ids without a dot were fully compared in the pass before.
            const qsizetype dot = e.id.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && e.id.mid(dot + 1).compare(key, Qt::CaseInsensitive) == 0)
                return e;
        }
    }
    return std::nullopt;
}
