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
    const QString standard = standardPath();
    if (!standard.isEmpty())
        QDir().mkpath(standard);
    return standard;
}

QString standardPath()
{
    // Qt reads user-dirs.dirs as xdg-user-dir does, and falls back to ~/Pictures without it.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        return {};
    return QDir::cleanPath(pictures + QLatin1String("/Screenshots"));
}

} // namespace ExportFolder
