#include "FramewrightCore/Library/LibraryLocation.h"

#include <QDir>

namespace LibraryLocation {

QString rootPath()
{
    const QString configured = qEnvironmentVariable("FRAMEWRIGHT_LIBRARY_ROOT");
    if (!configured.isEmpty())
        return QDir::cleanPath(QDir(configured).absolutePath());
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // Relative XDG paths are invalid and must be ignored.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QLatin1String("/.local/share");
    return QDir::cleanPath(dataHome + QLatin1String("/Framewright"));
}

} // namespace LibraryLocation
