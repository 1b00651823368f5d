#pragma once

#include "FramewrightCore/Library/LibraryCalendar.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <utility>

// The folded search text of each record, kept beside the record so that a change of the query only
// folds the query and tests substrings. A record's text is built the first time a query needs it and
// again only when the record changes, or when the day taken as today moves on (the text holds day
// titles such as "Today", which depend on it). Dates are read in the calendar's zone, looked up once,
// never through the process's local time. GUI thread only, like the model that owns it; the texts may
// also be built ahead by a worker from copies (unbuilt(), build(), adopt()).
class LibrarySearchIndex
{
public:
    // The records whose texts are still to be built, copied, with the moment the texts are read against.
    struct Batch
    {
        QList<LibraryItem> items;
        QDateTime now; // in UTC
    };
    // Texts built from a batch, each beside the record as it was when its text was built.
    struct Built
    {
        QDateTime now;
        QList<std::pair<LibraryItem, QString>> texts;
    };

    explicit LibrarySearchIndex(LibraryCalendar calendar = {});

    // Takes the records as the library now holds them: the texts of records that changed are dropped,
    // those of records that left are forgotten, the others are kept.
    void update(const QList<LibraryItem> &items);

    // The moment taken as now, once for each query: when its day differs from the last one, every text
    // is built again on its next use.
    void setNow(const QDateTime &now);

    // The record's folded search text, built on first use. The record is taken as last given to
    // update(); one never given is taken as it is passed.
    const QString &foldedText(const LibraryItem &item);
    // Every word (already folded) occurs in the record's folded text.
    bool matches(const LibraryItem &item, const QStringList &foldedWords);

    // The records whose text is built: for the tests and the benchmark.
    qsizetype builtCount() const;
    qsizetype unbuiltCount() const { return m_entries.size() - builtCount(); }

    // The records without a text, against the moment last given to setNow().
    Batch unbuilt() const;
    // The folded texts of a batch. Safe on any thread: it reads only the batch and its own copy of the
    // calendar; `cancelled` is asked between records.
    static Built build(
        const Batch &batch, const LibraryCalendar &calendar, const std::function<bool()> &cancelled = {});
    // Keeps the texts built ahead whose record is still the same and still has none, when they were
    // read against the day now served; a record changed since is left to be built again. Answers how
    // many were kept.
    qsizetype adopt(const Built &built);

private:
    struct Entry
    {
        LibraryItem item;
        QString folded;
        bool built = false;
    };

    LibraryCalendar m_calendar;
    QHash<QUuid, Entry> m_entries;
    QDate m_day;
    QDateTime m_now; // now as the calendar's zone reads it, for the day being served
};
