/*
 * Names movies with a random UUID and recognises such names again.
 */
#include "Platform/Recording/TakeFiles.h"

#include <QRegularExpression>
#include <QUuid>

namespace TakeFiles {

QString newMoviePath(const QString &folder)
{
    // Upper case is required: toString() gives lower-case hex, which the pattern in isMovieName()
    // rejects.
    return folder + QStringLiteral("/Framewright-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".mp4");
}

bool isMovieName(const QString &fileName)
{
    static const QRegularExpression name(
        QStringLiteral("^Framewright-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.mp4$"));
    return name.match(fileName).hasMatch();
}

} // namespace TakeFiles
