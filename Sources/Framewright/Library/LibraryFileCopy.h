#pragma once

#include "FramewrightCore/Storage/AtomicFile.h"

#include <QString>

// The library's copies of whole files, and the words of their failures. Any thread.
namespace LibraryFileCopy {

// Replaces or creates the target with a complete copy of the source, read in pieces from a regular file
// opened without waiting; a failed copy leaves an existing target as it was.
AtomicFile::Result copyReplacing(const QString &sourcePath, const QString &targetPath);
// Whether both paths name one existing file.
bool sameFile(const QString &a, const QString &b);
// The name of the folder that holds the path.
QString folderName(const QString &path);
// "Lumatrope could not save to …" with the reason.
QString saveFailure(const QString &folderName, const QString &error);

} // namespace LibraryFileCopy
