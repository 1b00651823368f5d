#pragma once

#include "Framewright/Services/LibraryCopying.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <mutex>
#include <optional>

class LibraryStoreQueue;

// Hands captures to other programs: the clipboard, and files under their human names for drags and
// pastes. A stored file that already bears its name is handed out as it is; any other is copied into
// the transfer folder, which the next run clears. A copy is made once per version of its stored file:
// a drag is prepared at every press, and a long movie must not be copied again each time.
class LibraryTransfers : public QObject, public LibraryCopying
{
    Q_OBJECT

public:
    // `transferFolder` names "Lumatrope Transfers" in the private temporary folder; without it Paths does.
    LibraryTransfers(LibraryStoreQueue &queue, std::function<QString()> transferFolder, QObject *parent = nullptr);

    // The stored file when it already bears the item's human name, else a copy in the transfer folder.
    // The error's words when none can be made. The library's writer only.
    LibraryResult<QString> namedFileForTransfer(const LibraryItem &item);
    void namedFilesForTransfer(
        const QList<LibraryItem> &items, std::function<void(const QList<LibraryResult<QString>> &)> done) override;
    // The named file and, for a picture, the picture are prepared on the library's writer, after every
    // rename queued before; only the clipboard is set on this thread. Nothing when no named file can be
    // made.
    void copy(const LibraryItem &item) override;
    void copyItems(const QList<LibraryItem> &items) override;
    // Replaces what the clipboard held.
    void copyFiles(const QStringList &paths, const QImage &image = {}) override;
    // With the PNG bytes, other programs get those as they are instead of a new encoding on this thread
    // when they paste.
    void copyImage(const QImage &image, const QByteArray &png = {}) override;
    // Drops what earlier runs left in the transfer folder.
    void clearTransfers();

private:
    // What a file was when a copy was made from it or into it: a replaced or rewritten file differs.
    struct FileStamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const FileStamp &) const = default;
    };
    struct MadeCopy
    {
        FileStamp source;
        FileStamp copy;
    };
    static std::optional<FileStamp> stampOf(const QString &path);
    QString transferFolder() const;

    LibraryStoreQueue &m_queue;
    std::function<QString()> m_transferFolder;
    std::mutex m_madeLock;
    QHash<QString, MadeCopy> m_made;
};
