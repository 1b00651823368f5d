#include "FramewrightCore/Storage/FreeFileName.h"

#include <QDir>
#include <QFileInfo>

namespace FreeFileName {

QString in(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    const QFileInfo info(name);
    const QString stem = info.completeBaseName();
    const QString extension = info.suffix();
    for (qint64 counter = 2; QFileInfo::exists(candidate); ++counter) {
        candidate = dir.filePath(QStringLiteral("%1 %2").arg(stem).arg(counter)
            + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension));
    }
    return candidate;
}

} // namespace FreeFileName
