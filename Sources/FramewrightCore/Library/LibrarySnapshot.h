#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryStoreError.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

// The library's records as they were read at one moment, with where each record's file lay then: what
// a thread that must not wait on the disk shows and acts on. It is a value: a newer read makes a new
// snapshot and leaves the ones handed out as they were.
class LibrarySnapshot
{
public:
    // Nothing read yet: no records and no error.
    LibrarySnapshot() = default;

    // Reads the store's records and looks up their files, on the calling thread. A record whose file name
    // is the one it had in `earlier` keeps the location found then, so that a change of one record costs
    // one lookup, not one per record.
    static LibrarySnapshot read(const LibraryHistoryStore &store, const LibrarySnapshot &earlier);

    // Whether this holds a read at all (the default snapshot does not).
    bool isRead() const { return m_read; }
    // The records newest first, or why the index could not be read.
    LibraryResult<QList<LibraryItem>> records() const;
    // The record with that identifier; nothing when absent or when the index could not be read.
    std::optional<LibraryItem> find(const QUuid &id) const;
    // Where the file of the record with the item's identifier lay. An item the snapshot does not hold
    // has no file in the library: missing, with no path.
    LibraryFileLocation location(const LibraryItem &item) const;
    // The path of that file, which may be missing; empty when the record is damaged or absent.
    QString filePath(const LibraryItem &item) const;

private:
    bool m_read = false;
    std::optional<LibraryStoreError> m_error;
    QList<LibraryItem> m_items;
    QHash<QUuid, qsizetype> m_at; // a record's place in m_items
    QList<LibraryFileLocation> m_locations; // beside m_items
};
