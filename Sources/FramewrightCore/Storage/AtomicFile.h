#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

// Replaces a file's contents so that a crash at any moment leaves either the old or the new bytes on
// disk, never a mix: the bytes go to a temporary file beside the target, which is flushed to disk,
// renamed over the target, and then the folder itself is flushed so the rename survives power loss.
// A replaced file keeps its permission bits; a new one gets 0644 less the umask. A caller that gives a
// mode gets exactly that mode, whatever the umask or the old file had (private files: 0600).
namespace AtomicFile {

struct Result
{
    bool ok = false;
    QString error; // empty when ok
    // The target was replaced. With ok false, only flushing the folder failed: the new contents are
    // in place but may not survive a power loss, and the caller must not treat the old as current.
    bool replaced = false;
};

Result write(const QString &path, const QByteArray &bytes);

// Receives the next piece of a file's bytes; answers false when they could not be written.
using Sink = std::function<bool(QByteArrayView bytes)>;
// Produces a file's bytes piece by piece into the sink; answers false to abandon the file.
using Producer = std::function<bool(const Sink &sink)>;

// write() for bytes produced piece by piece, so that a large file never has to be in memory whole.
// When the producer answers false, nothing is replaced and the temporary file is removed.
Result write(const QString &path, const Producer &produce, std::optional<mode_t> mode = std::nullopt);

// Creates a new file, failing when something is at the path already, and flushes the file and its
// folder. Without a temporary file: for a file that nothing can reach until it is complete, such as
// one in a freshly made folder that no index names yet. On failure the file is removed again.
Result create(const QString &path, const Producer &produce, std::optional<mode_t> mode = std::nullopt);

// create() with the bytes of an existing regular file, read in pieces so that any size can be copied.
Result createCopy(const QString &sourcePath, const QString &targetPath, std::optional<mode_t> mode = std::nullopt);

// Makes a hard link to an existing file and flushes the folder that holds the link. Fails when the
// link path exists already or the file system cannot link (another device, no hard links).
Result link(const QString &existingPath, const QString &linkPath);

// Creates a folder with every missing folder above it, flushing each new entry into its parent, so
// that files later put into it are not lost with their folder after a power loss. The new folders get
// the mode (less the umask).
Result createFolder(const QString &folderPath, mode_t mode = 0755);

// Flushes a folder's entry table to disk (after a rename or a removal inside it).
bool syncFolder(const QString &folderPath);

// Tests simulate a crash between the flushed temporary file and the rename: when the hook answers
// false, write() stops there and reports failure, leaving the temporary file behind as a crash would.
void setBeforeRenameHookForTesting(std::function<bool(const QString &temporaryPath)> hook);

} // namespace AtomicFile
