#pragma once

#include "Framewright/Services/LibraryImageChange.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QDateTime>
#include <QImage>
#include <QObject>

#include <QString>
#include <QUuid>
#include <functional>

#include <optional>

// The library's records as the rest of the program reads them, and the signals that tell it when they
// change. The records are known from memory: the library's writer reads them, and where their files
// lie, after each change and hands them over before it signals the change, so that no reader here waits
// on the disk; files are read on the writer. GUI thread only.
class LibraryRecords : public QObject
{
    Q_OBJECT

public:
    explicit LibraryRecords(QObject *parent = nullptr) : QObject(parent) { }

    // The library's folder, which holds the index and the media.
    virtual QString rootPath() const = 0;
    // Whether the writer's first read of the records has come.
    virtual bool recordsKnown() const { return true; }
    // The records newest first as the library knows them, or why its index cannot be read. Until the
    // writer's first read has come, none.
    virtual LibraryResult<QList<LibraryItem>> records() const = 0;
    // The known record with the item's identifier; nothing when absent or unreadable.
    virtual std::optional<LibraryItem> current(const LibraryItem &item) const = 0;
    // Where the file of the item's known record lay when it was last looked at; an item the library
    // no longer holds is missing, with no path.
    virtual LibraryFileLocation location(const LibraryItem &item) const = 0;
    // The path of that file; empty when it has none.
    QString filePath(const LibraryItem &item) const { return location(item).path; }
    // The decoded image of a record, read on the library's writer after every change queued before;
    // done runs on this thread, with a null image when it cannot be read.
    virtual void imageInBackground(const LibraryItem &item, std::function<void(const QImage &)> done) = 0;
    // The human name of an item, or a dated name without one.
    virtual CaptureFileName name(const std::optional<LibraryItem> &item, const QDateTime &date) const = 0;

Q_SIGNALS:
    // After every change of the index made through the library.
    void FramewrightLibraryDidChange();
    // The writer's first read of the records has come and found some (or an index it cannot read):
    // whatever showed the library before shows it again. No change: nothing new is there to read.
    void FramewrightLibraryRecordsRead();
    // After an edited image replaced an item's file.
    void FramewrightLibraryImageDidChange(const LibraryImageChange &change);
    // When an editor opened through the library opens or closes.
    void FramewrightCaptureEditorsDidChange();
    // The program is ending: whoever holds a save back on a timer writes it now, before this returns.
    void finishingWrites();
    // A note that setNote() took could not be written (the alert follows); the record keeps the note
    // it had. `note` is the cleaned note that failed.
    void noteNotStored(const QUuid &id, const std::optional<QString> &note);
};
