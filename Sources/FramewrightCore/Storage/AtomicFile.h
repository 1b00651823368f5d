#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Replaces a file's contents so that a crash at any moment leaves either the old or the new bytes on
// disk, never a mix: the bytes go to a temporary file beside the target, which is flushed to disk,
// renamed over the target, and then the folder itself is flushed so the rename survives power loss.
namespace AtomicFile {

struct Result {
    bool ok = false;
    QString error; // empty when ok
};

Result write(const QString &path, const QByteArray &bytes);

// Flushes a folder's entry table to disk (after a rename or a removal inside it).
bool syncFolder(const QString &folderPath);

// Tests simulate a crash between the flushed temporary file and the rename: when the hook answers
// false, write() stops there and reports failure, leaving the temporary file behind as a crash would.
void setBeforeRenameHookForTesting(std::function<bool(const QString &temporaryPath)> hook);

} // namespace AtomicFile
