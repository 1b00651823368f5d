#include "FramewrightCore/Settings/ExportFolder.h"

#include "FramewrightCore/Settings/StoredValues.h"

#include <QDir>
#include <QStandardPaths>

namespace ExportFolder {

QString key()
{
    return QStringLiteral("exportDirectory");
}

QString path(const QVariantMap &completeView)
{
    return path(completeView.value(key()));
}

QString path(const QVariant &stored)
{
    const std::optional<QString> chosen = StoredValues::text(stored);
    if (chosen && !chosen->isEmpty())
        return QDir::cleanPath(*chosen);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty())
        QDir().mkpath(desktop);
    return desktop;
}

} // namespace ExportFolder
