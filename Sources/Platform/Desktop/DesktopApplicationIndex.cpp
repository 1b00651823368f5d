#include "Platform/Desktop/DesktopApplicationIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace {

QStringList envFolders(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    QStringList folders;
    for (const QString &f : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(f))
            folders << f;
    }
    return folders;
}

} // namespace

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
    QStringList roots = envFolders("XDG_DATA_HOME", QDir::homePath() + QLatin1String("/.local/share"));
    roots = roots.mid(0, 1);
    roots += envFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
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
    if (m_loaded && stamps == m_stamps)
        return;
    m_stamps = stamps;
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
    for (const QString &k : { className, instanceName }) {
        if (!k.isEmpty())
            keys << k;
    }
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
            const qsizetype dot = e.id.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && e.id.mid(dot + 1).compare(key, Qt::CaseInsensitive) == 0)
                return e;
        }
    }
    return std::nullopt;
}
