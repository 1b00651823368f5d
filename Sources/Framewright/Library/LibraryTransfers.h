#pragma once

#include "Framewright/Services/LibraryCopying.h"

#include <QObject>

#include <functional>

class LibraryStoreQueue;

// Hands captures to other programs: the clipboard, and files under their human names for drags and
// pastes. A stored file that already bears its name is handed out as it is; any other is copied into
// the transfer folder, which the next run clears.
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
    QString transferFolder() const;

    LibraryStoreQueue &m_queue;
    std::function<QString()> m_transferFolder;
};
