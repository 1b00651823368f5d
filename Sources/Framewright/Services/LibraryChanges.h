#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The user's changes of stored captures: names, notes and the trash. Each is written on the library's
// writer, in order with every other change.
class LibraryChanges
{
public:
    // Asks for the new name here; the store takes it on the writer.
    virtual void rename(const LibraryItem &item) = 0;
    // Trashes the stored file, then drops the record, on the library's writer; done runs on this
    // thread with whether the record is gone.
    virtual void moveToTrash(const LibraryItem &item, std::function<void(bool trashed)> done = {}) = 0;
    // Stores an item's note (none removes it). The store may write it later, in order with the other
    // changes, while the records answer it at once; false when storing failed at once, after the
    // alert, and a later failure is signalled by noteNotStored. An item that is gone stores nothing
    // and is no failure.
    virtual bool setNote(const std::optional<QString> &note, const QUuid &id) = 0;

protected:
    ~LibraryChanges() = default;
};
