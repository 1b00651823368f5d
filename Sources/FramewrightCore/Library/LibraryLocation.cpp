#include "FramewrightCore/Library/LibraryLocation.h"

#include "FramewrightCore/Storage/XdgFolders.h"

#include <QDir>

namespace LibraryLocation {

QString rootPath()
{
    const QString configured = qEnvironmentVariable("FRAMEWRIGHT_LIBRARY_ROOT");
    if (!configured.isEmpty())
        return QDir::cleanPath(QDir(configured).absolutePath());
    return QDir::cleanPath(XdgFolders::dataHome() + QLatin1String("/Framewright"));
}

} // namespace LibraryLocation
