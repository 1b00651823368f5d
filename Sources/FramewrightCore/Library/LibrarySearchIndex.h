#pragma once

#include "FramewrightCore/Library/LibraryCalendar.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <functional>
#include <utility>

// The folded search text of each record, kept beside the record so that a change of the query only
// folds the query and tests substrings. A record's text is built the first time a query needs it and
// again only when the record changes. The one part that depends on today, the day title ("Today",
// "Yesterday", a weekday), is not held in the text: the text keeps the record's day and the titles
// that day can take, and each query picks the title by counting days, so a new day builds nothing.
// Dates are read in the calendar's zone, looked up once, never through the process's local time. GUI
// thread only, like the model that owns it; the texts may also be built ahead by a worker from copies
// (unbuilt(), build(), adopt()).
class LibrarySearchIndex
{
public:
    // A record's folded search text as it reads on any day.
    struct Text
    {
        // Everything but the day title, which stands at titleAt in the full text. A query word holds
        // no space, so it never runs from this text into the title: the two are searched apart.
        QString undated;
        qsizetype titleAt = 0;
        QDate day; // the record's day in the calendar's zone
        // The title in the forms that name the date, shared by the records of one day.
        QString date;
        QString dateWithYear;
    };
    // The records whose texts are still to be built, copied.
    struct Batch
    {
        QList<LibraryItem> items;
    };
    // Texts built from a batch, each beside the record as it was when its text was built.
    struct Built
    {
        QList<std::pair<LibraryItem, Text>> texts;
    };

    explicit LibrarySearchIndex(LibraryCalendar calendar = {});

    // Takes the records as the library now holds them: the texts of records that changed are dropped,
    // those of records that left are forgotten, the others are kept.
    void update(const QList<LibraryItem> &items);

    // The moment taken as now, once for each query: its day decides the day titles; no text is built
    // again for a new day.
    void setNow(const QDateTime &now);

    // The record's folded search text as it reads today, built on first use. The record is taken as
    // last given to update(); one never given is taken as it is passed.
    QString foldedText(const LibraryItem &item);
    // Every word (already folded) occurs in the record's folded text.
    bool matches(const LibraryItem &item, const QStringList &foldedWords);

    // The records whose text is built: for the tests and the benchmark.
    qsizetype builtCount() const;
    qsizetype unbuiltCount() const { return m_entries.size() - builtCount(); }
    // The texts this index built itself, at a query, rather than adopting them from a batch.
    qsizetype builtInPlace() const { return m_builtInPlace; }

    // The records without a text.
    Batch unbuilt() const;
    // The folded texts of a batch. Safe on any thread: it reads only the batch and its own copy of the
    // calendar; `cancelled` is asked between records.
    static Built build(
        const Batch &batch, const LibraryCalendar &calendar, const std::function<bool()> &cancelled = {});
    // Keeps the texts built ahead whose record is still the same and still has none; a record changed
    // since is left to be built again. Answers how many were kept.
    qsizetype adopt(const Built &built);

private:
    struct Entry
    {
        LibraryItem item;
        Text text;
        bool built = false;
    };
    // The folded date texts of one day, worked out once for all the records of that day.
    struct DayTexts
    {
        QString fullDate;
        QString date;
        QString dateWithYear;
    };
    using DayCache = QHash<QDate, DayTexts>;

    static Text textOf(const LibraryItem &item, const LibraryCalendar &calendar, DayCache &days);

    const Entry &entry(const LibraryItem &item);
    // The folded day title of a text for the day being served.
    const QString &title(const Text &text) const;

    LibraryCalendar m_calendar;
    QHash<QUuid, Entry> m_entries;
    QDate m_today;
    // The titles that do not name the date, folded once: "today", "yesterday", Monday to Sunday.
    QString m_todayTitle;
    QString m_yesterdayTitle;
    std::array<QString, 7> m_weekdayTitles;
    DayCache m_days;
    qsizetype m_builtInPlace = 0;
};
