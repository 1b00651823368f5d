#pragma once

#include "FramewrightCore/Storage/AtomicFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file operations through which the library store creates and writes things on disk. The store
// is given one object of this type; the default one works on the real file system, and tests give one
// that fails where they want a failure. Captures can hold anything that was on the screen, so what the
// library makes is the user's alone: folders 0700, files 0600.
class LibraryFileOperations
{
public:
    static constexpr mode_t folderMode = 0700;
    static constexpr mode_t fileMode = 0600;

    virtual ~LibraryFileOperations() = default;

    // A folder with every missing folder above it, each flushed into its parent.
    virtual AtomicFile::Result createFolder(const QString &path) { return AtomicFile::createFolder(path, folderMode); }

    // One new folder inside an existing one, not flushed: it is made durable together with the file
    // that is put into it (see flushFolder()).
    virtual AtomicFile::Result makeFolder(const QString &path)
    {
        if (::mkdir(QFile::encodeName(path).constData(), folderMode) != 0)
            return { false,
                QStringLiteral("Could not create the folder %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))) };
        return { true, {} };
    }

    // Replaces a file's contents atomically and durably (the index).
    virtual AtomicFile::Result writeFile(const QString &path, const AtomicFile::Producer &produce)
    {
        return AtomicFile::write(path, produce, fileMode);
    }

    // A new file, flushed with its folder.
    virtual AtomicFile::Result createFile(const QString &path, const AtomicFile::Producer &produce)
    {
        return AtomicFile::create(path, produce, fileMode);
    }

    // A new file with another file's bytes, flushed with its folder.
    virtual AtomicFile::Result createCopy(const QString &source, const QString &target)
    {
        return AtomicFile::createCopy(source, target, fileMode);
    }

    // Moves a file to a new name on the same file system, then makes its bytes and its new entry
    // durable, so that an index naming it never outlives the file. Fails, leaving the file where it
    // was, when the two places lie on different file systems (or the move is refused otherwise).
    virtual AtomicFile::Result moveFile(const QString &source, const QString &target)
    {
        const QByteArray to = QFile::encodeName(target);
        if (::rename(QFile::encodeName(source).constData(), to.constData()) != 0)
            return { false,
                QStringLiteral("Could not move %1 to %2: %3")
                    .arg(source, target, QString::fromLocal8Bit(std::strerror(errno))) };
        ::chmod(to.constData(), fileMode);
        const int descriptor = ::open(to.constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
        if (descriptor >= 0)
            ::close(descriptor);
        const QString folder = target.left(target.lastIndexOf(QLatin1Char('/')));
        if (!synced || !AtomicFile::syncFolder(folder))
            return { false,
                QStringLiteral("Could not flush %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))),
                true };
        return { true, {}, true };
    }

    // A hard link, flushed into its folder.
    virtual AtomicFile::Result linkFile(const QString &existing, const QString &link)
    {
        return AtomicFile::link(existing, link);
    }

    virtual AtomicFile::Result flushFolder(const QString &path)
    {
        if (!AtomicFile::syncFolder(path))
            return { false,
                QStringLiteral("Could not flush the folder %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))) };
        return { true, {} };
    }
};
