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
// change. Reads come from the store's cached index, which the library's writer keeps current; files are
// read on the writer. GUI thread only.
class LibraryRecords : public QObject
{
    Q_OBJECT

public:
    explicit LibraryRecords(QObject *parent = nullptr) : QObject(parent) { }

    // The one store of the library on disk.
    virtual const LibraryHistoryStore &store() const = 0;
    // The stored record with the item's identifier, read afresh; nothing when absent or unreadable.
    virtual std::optional<LibraryItem> current(const LibraryItem &item) const = 0;
    // The stored file of the item's current record; empty when it has none.
    virtual QString filePath(const LibraryItem &item) const = 0;
    // The decoded image of a record, read on the library's writer after every change queued before;
    // done runs on this thread, with a null image when it cannot be read.
    virtual void imageInBackground(const LibraryItem &item, std::function<void(const QImage &)> done) = 0;
    // The human name of an item, or a dated name without one.
    virtual CaptureFileName name(const std::optional<LibraryItem> &item, const QDateTime &date) const = 0;

Q_SIGNALS:
    // After every change of the index made through the library.
    void FramewrightLibraryDidChange();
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
