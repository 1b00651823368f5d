#pragma once

#include "FramewrightCore/Library/JsonPullReader.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryStoreError.h"
#include "FramewrightCore/Storage/AtomicFile.h"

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

// Encodes the records in the order given into the sink. Fails for a value the reader would reject
// (a date that is invalid or outside the years 1 to 9999, a null id, a duration that is not finite)
// or when the sink fails; the sink has then received part of the document at most.
std::optional<LibraryStoreError> encode(const QList<LibraryItem> &items, const AtomicFile::Sink &sink);
LibraryResult<QByteArray> encode(const QList<LibraryItem> &items);

// The records in the order of the document.
LibraryResult<QList<LibraryItem>> decode(QByteArrayView json);

} // namespace LibraryIndexCoding

// A checked index document whose records stay spans of the text they were read from. Adding a
// record to a large library then costs one pass over the text and one write, instead of turning
// every record into values and back; the result is the same document byte for byte.
class LibraryIndexDocument
{
public:
    using Text = JsonPullReader::StringToken;

    // One record as read: values checked, texts kept as they were written.
    struct Record
    {
        QUuid id;
        LibraryMediaKind kind = LibraryMediaKind::image;
        Text fileName;
        qint64 createdAt = 0; // seconds since 1970 in UTC
        std::optional<qint64> pixelWidth;
        std::optional<qint64> pixelHeight;
        std::optional<double> duration;
        std::optional<Text> ocrText;
        std::optional<LibraryCaptureSource> source;
        struct App
        {
            Text name;
            std::optional<Text> bundleID;
            std::optional<Text> windowTitle;
        };
        std::optional<App> app;
        struct Name
        {
            Text stem;
            CaptureFileName::Origin origin = CaptureFileName::Origin::date;
        };
        std::optional<Name> captureFileName;
        std::optional<Text> note;
    };

    // Checks the whole document as strictly as decode(). The text must outlive the document.
    static LibraryResult<LibraryIndexDocument> parse(QByteArrayView json);

    qsizetype size() const { return m_records.size(); }

    // Writes the index of `added` followed by this document's records, sorted newest first with
    // equal dates keeping that order: what encode() writes for the same list.
    std::optional<LibraryStoreError> write(const QList<LibraryItem> &added, const AtomicFile::Sink &sink) const;

private:
    QList<Record> m_records;
};
