#pragma once

#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryStoreError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The library index "history.json": a pretty-printed UTF-8 JSON array with one object per record,
// keys in ascending code-point order, dates as ISO 8601 UTC strings to the whole second, ids in upper
// case, absent values left out. A document with one bad record is rejected as a whole; nothing is
// skipped or repaired.
namespace LibraryIndexCoding {

// Newest first by createdAt; records with equal dates keep their order.
void sortNewestFirst(QList<LibraryItem> &items);

// Encodes the records in the order given. Fails, writing nothing, for a value the reader would
// reject: a date that is invalid or outside the years 1 to 9999, a null id, a duration that is not finite.
LibraryResult<QByteArray> encode(const QList<LibraryItem> &items);

// The records in the order of the document.
LibraryResult<QList<LibraryItem>> decode(QByteArrayView json);

// "2024-11-05T13:03:09Z"; the fraction of a second is dropped. Empty when the date cannot be written.
QByteArray formatDate(const QDateTime &date);
// An ISO 8601 date and time to the second with "Z" or a "+hh:mm" / "+hhmm" offset; no fraction.
std::optional<QDateTime> parseDate(QByteArrayView text);

} // namespace LibraryIndexCoding
