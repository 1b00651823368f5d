/*
 * Copies a file piece by piece into an atomic write, and supplies the path checks and words that
 * go with saving. copyReplacing() hands AtomicFile a producer made by streamFrom(), which opens
 * the source only when it is run. The producer can answer just true or false, so a read error
 * travels back through a string that copyReplacing() owns.
 */
#include "Framewright/Library/LibraryFileCopy.h"

#include "FramewrightCore/Storage/RegularFile.h"

#include <QByteArray>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The producer keeps the bare pointer, so the string behind error must outlive each run of it.
AtomicFile::Producer streamFrom(const QString &sourcePath, QString *error)
{
    return [sourcePath, error](const AtomicFile::Sink &sink) {
        const RegularFile::Handle source = RegularFile::open(sourcePath, RegularFile::mediaLimit);
        if (!source.ok()) {
            *error = source.error();
            return false;
        }
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const ssize_t read = ::read(source.descriptor(), buffer.data(), size_t(buffer.size()));
            // A signal interrupted the read before it delivered data; reading again loses nothing.
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            // Zero bytes mark the end of the file, the one way the copy counts as complete.
            if (read == 0)
                return true;
            if (!sink(QByteArrayView(buffer.constData(), read)))
                return false;
        }
    };
}

} // namespace

namespace LibraryFileCopy {

AtomicFile::Result copyReplacing(const QString &sourcePath, const QString &targetPath)
{
    QString readError;
    AtomicFile::Result result = AtomicFile::write(targetPath, streamFrom(sourcePath, &readError));
    // When the sink refused the data, readError is empty and the write's own error stands.
    if (!result.ok && !readError.isEmpty())
        result.error = readError;
    return result;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a), second(b);
    // Missing files have an empty canonical path, so two of them would otherwise compare as equal.
    if (!first.exists() || !second.exists())
        return false;
    return first.canonicalFilePath() == second.canonicalFilePath();
}

QString folderName(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).fileName();
}

QString saveFailure(const QString &folderName, const QString &error)
{
    return QStringLiteral("Lumatrope could not save to %1.\n\n%2").arg(folderName, error);
}

} // namespace LibraryFileCopy
