#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The export folder: the folder stored under "exportDirectory" when it names one, else the user's
// desktop folder, made when the account has none yet (a fresh account may lack it, and a save into
// it, or a file panel opened on it, would otherwise fail).
namespace ExportFolder {

QString key(); // "exportDirectory"

QString path(const QVariantMap &completeView);
// From the value stored under the key alone.
QString path(const QVariant &stored);

} // namespace ExportFolder
