#pragma once

#include "FramewrightCore/Storage/AtomicFile.h"

#include <QByteArray>
#include <QString>

// The file operations through which the library store creates and writes things on disk, each
// durable when it reports success. The store is given one object of this type; the default one works
// on the real file system, and tests give one that fails where they want a failure.
class LibraryFileOperations
{
public:
    virtual ~LibraryFileOperations() = default;

    // A folder with every missing folder above it.
    virtual AtomicFile::Result createFolder(const QString &path) { return AtomicFile::createFolder(path); }
    // Replaces the file's contents atomically.
    virtual AtomicFile::Result writeFile(const QString &path, const QByteArray &bytes)
    {
        return AtomicFile::write(path, bytes);
    }
    virtual AtomicFile::Result copyFile(const QString &source, const QString &target)
    {
        return AtomicFile::copy(source, target);
    }
    virtual AtomicFile::Result linkFile(const QString &existing, const QString &link)
    {
        return AtomicFile::link(existing, link);
    }
};
