/*
 * Builds resource paths from the executable's folder, whatever the working directory.
 */
#include "Platform/Desktop/ResourceLocation.h"

#include <QCoreApplication>
#include <QDir>

namespace ResourceLocation {

QString resourceFolder()
{
    // "/opt/app/bin" gives "/opt/app/share/lumatrope".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String("/../share/lumatrope"));
}

QString path(const QString &relativePath)
{
    return resourceFolder() + u'/' + relativePath;
}

} // namespace ResourceLocation
