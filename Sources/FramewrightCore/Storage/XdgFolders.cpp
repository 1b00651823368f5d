#include "FramewrightCore/Storage/XdgFolders.h"

#include <QDir>

namespace XdgFolders {

namespace {

QString folder(const char *variable, QLatin1String belowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + belowHome);
}

} // namespace

QString dataHome()
{
    return folder("XDG_DATA_HOME", QLatin1String(".local/share"));
}

QString configHome()
{
    return folder("XDG_CONFIG_HOME", QLatin1String(".config"));
}

QStringList dataDirs()
{
    QStringList folders;
    for (const QString &entry : qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            folders << QDir::cleanPath(entry);
    }
    if (folders.isEmpty())
        folders << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    return folders;
}

} // namespace XdgFolders
