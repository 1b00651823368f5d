#include "FramewrightCore/Library/LibrarySearchIndex.h"

#include "FramewrightCore/Library/LibrarySearch.h"

#include <algorithm>

LibrarySearchIndex::LibrarySearchIndex(LibraryCalendar calendar) : m_calendar(std::move(calendar))
{ }

void LibrarySearchIndex::update(const QList<LibraryItem> &items)
{
    QHash<QUuid, Entry> next;
    next.reserve(items.size());
    for (const LibraryItem &item : items) {
        const auto found = m_entries.constFind(item.id);
        if (found != m_entries.constEnd() && found->item == item)
            next.insert(item.id, *found);
        else
            next.insert(item.id, Entry { item, {}, false });
    }
    m_entries = std::move(next);
}

void LibrarySearchIndex::setNow(const QDateTime &now)
{
    // One conversion of now per query, into the zone the calendar looked up once: a date in the
    // process's local time is converted through the C library, which looks at the zone file again on
    // every call.
    const QDateTime zoned = now.toTimeZone(m_calendar.zone());
    if (zoned.date() != m_day) {
        m_day = zoned.date();
        for (Entry &entry : m_entries) {
            entry.built = false;
            entry.folded.clear();
        }
    }
    m_now = zoned;
}

const QString &LibrarySearchIndex::foldedText(const LibraryItem &item)
{
    auto found = m_entries.find(item.id);
    if (found == m_entries.end())
        found = m_entries.insert(item.id, Entry { item, {}, false });
    if (!found->built) {
        found->folded = LibrarySearch::fold(LibrarySearch::searchText(found->item, m_calendar, m_now));
        found->built = true;
    }
    return found->folded;
}

bool LibrarySearchIndex::matches(const LibraryItem &item, const QStringList &foldedWords)
{
    return LibrarySearch::matches(foldedText(item), foldedWords);
}

qsizetype LibrarySearchIndex::builtCount() const
{
    return std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) { return entry.built; });
}

LibrarySearchIndex::Batch LibrarySearchIndex::unbuilt() const
{
    Batch batch;
    // In UTC, which carries no zone of the GUI thread's into the worker.
    batch.now = m_now.toUTC();
    for (const Entry &entry : m_entries) {
        if (!entry.built)
            batch.items.append(entry.item);
    }
    return batch;
}

LibrarySearchIndex::Built LibrarySearchIndex::build(
    const Batch &batch, const LibraryCalendar &calendar, const std::function<bool()> &cancelled)
{
    // A zone of the worker's own: conversions then share no zone data with the GUI thread's calendar.
    const QByteArray zoneId = calendar.zone().id();
    const QTimeZone ownZone = zoneId.isEmpty() ? calendar.zone() : QTimeZone(zoneId);
    const LibraryCalendar own(ownZone.isValid() ? ownZone : calendar.zone(), QLocale(calendar.locale()));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(batch.now.toMSecsSinceEpoch(), own.zone());
    Built built;
    built.now = batch.now;
    built.texts.reserve(batch.items.size());
    for (const LibraryItem &item : batch.items) {
        if (cancelled && cancelled())
            break;
        built.texts.append({ item, LibrarySearch::fold(LibrarySearch::searchText(item, own, now)) });
    }
    return built;
}

qsizetype LibrarySearchIndex::adopt(const Built &built)
{
    if (!built.now.isValid() || built.now.toTimeZone(m_calendar.zone()).date() != m_day)
        return 0;
    qsizetype kept = 0;
    for (const auto &[item, folded] : built.texts) {
        const auto found = m_entries.find(item.id);
        if (found == m_entries.end() || found->built || !(found->item == item))
            continue;
        found->folded = folded;
        found->built = true;
        ++kept;
    }
    return kept;
}
