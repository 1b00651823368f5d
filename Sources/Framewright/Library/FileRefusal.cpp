/*
 * Finds the words for a file that was already refused, by checking the path from the most basic
 * obstacle to the most specific and returning the first sentence that fits. reason() takes
 * existence, type and size from one stat call, then turns to the read permission and the name. The
 * last two sentences are reached by elimination, so a perfectly good picture would get one too:
 * call it only after a failure.
 */
#include "Framewright/Library/FileRefusal.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace FileRefusal {

namespace {

// A path ending in a slash has no file name, so the whole path is quoted instead.
QString quoted(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return QStringLiteral("“%1”").arg(name.isEmpty() ? path : name);
}

// Only the last suffix counts, in lower case as Qt lists its formats: “Photo.PNG” is looked up as
// png.
bool namedAsPicture(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

} // namespace

QString reason(const QString &path, qint64 sizeLimit)
{
    const QString name = quoted(path);
    const QByteArray native = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(native.constData(), &info) != 0) {
        // Kept at once, since later calls may overwrite errno.
        const int error = errno;
        // ENOTDIR means that something along the path is no longer a folder.
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("%1 is not there any more. It may have been moved, renamed or deleted.").arg(name);
        if (error == EACCES)
            return QStringLiteral("Lumatrope is not allowed to read %1. Check the file’s permissions.").arg(name);
        return QStringLiteral("Lumatrope could not read %1: %2.")
            .arg(name, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is a folder. Open the pictures or movies inside it instead.").arg(name);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a file but a pipe, socket or device. Only pictures and movies saved as files "
                              "can be added.")
            .arg(name);
    // A file of exactly the limit passes this check.
    if (qint64(info.st_size) > sizeLimit) {
        const QLocale locale = QLocale::system();
        return QStringLiteral("%1 is %2, larger than the %3 Lumatrope can add.")
            .arg(name, locale.formattedDataSize(qint64(info.st_size)), locale.formattedDataSize(sizeLimit));
    }
    // stat succeeds without read permission on the file itself, so that has to be asked
    // separately.
    if (::access(native.constData(), R_OK) != 0)
        return QStringLiteral("Lumatrope is not allowed to read %1. Check the file’s permissions.").arg(name);
    if (info.st_size == 0)
        return QStringLiteral("%1 is empty: it holds no picture or movie. It may not have been saved completely.")
            .arg(name);
    if (namedAsPicture(path))
        return QStringLiteral("%1 is not a picture Lumatrope can read, although its name says so. The file may be "
                              "damaged or hold something else.")
            .arg(name);
    return QStringLiteral("%1 is not a picture, GIF or movie. Lumatrope adds pictures (such as PNG and JPEG), GIFs "
                          "and movies (MP4, MOV and M4V).")
        .arg(name);
}

QString unreadablePicture(const QString &path, const QString &problem)
{
    return QStringLiteral("%1 cannot be opened. %2").arg(quoted(path), problem);
}

} // namespace FileRefusal
