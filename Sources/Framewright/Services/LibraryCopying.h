#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// Handing captures to other programs: the clipboard, and named files for drags and pastes.
// GUI thread only.
class LibraryCopying
{
public:
    // A file of each item under its human name, for drags and pastes, made on the library's writer after
    // every change queued before; done runs on this thread with one answer per item, in their order.
    virtual void namedFilesForTransfer(
        const QList<LibraryItem> &items, std::function<void(const QList<LibraryResult<QString>> &)> done)
        = 0;
    // Puts the item's named file (and, for a picture, the picture) on the clipboard.
    virtual void copy(const LibraryItem &item) = 0;
    // Puts the named files of several items on the clipboard, made on the library's writer.
    virtual void copyItems(const QList<LibraryItem> &items) = 0;
    // Puts the files (and a picture, when given) on the clipboard.
    virtual void copyFiles(const QStringList &paths, const QImage &image = {}) = 0;
    virtual void copyImage(const QImage &image, const QByteArray &png = {}) = 0;

protected:
    ~LibraryCopying() = default;
};
