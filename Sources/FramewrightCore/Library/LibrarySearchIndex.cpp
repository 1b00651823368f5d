#include "FramewrightCore/Library/LibrarySearchIndex.h"

#include "FramewrightCore/Library/LibrarySearch.h"

#include <algorithm>

LibrarySearchIndex::LibrarySearchIndex(LibraryCalendar calendar)
    : m_calendar(std::move(calendar)), m_today(m_calendar.day(QDateTime::currentDateTime()))
{
    // Any Monday: the titles of the week's days are read from seven days in a row.
    const QDate monday(2024, 1, 1);
    m_todayTitle = LibrarySearch::fold(m_calendar.dayTitle(monday, LibraryCalendar::TitleForm::today));
    m_yesterdayTitle = LibrarySearch::fold(m_calendar.dayTitle(monday, LibraryCalendar::TitleForm::yesterday));
    for (int i = 0; i < 7; ++i) {
        m_weekdayTitles[i]
            = LibrarySearch::fold(m_calendar.dayTitle(monday.addDays(i), LibraryCalendar::TitleForm::weekday));
    }
}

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
    m_today = m_calendar.day(now);
}

LibrarySearchIndex::Text LibrarySearchIndex::textOf(
    const LibraryItem &item, const LibraryCalendar &calendar, DayCache &days)
{
    // The fold keeps a space where the text has one and changes nothing across it, so the pieces are
    // folded apart and the date texts once for each day.
    const LibrarySearch::UndatedText undated = LibrarySearch::undatedText(item);
    Text text;
    text.day = calendar.day(item.createdAt);
    auto day = days.constFind(text.day);
    if (day == days.constEnd()) {
        day = days.insert(text.day,
            DayTexts { LibrarySearch::fold(calendar.dateText(text.day, true)),
                LibrarySearch::fold(calendar.dayTitle(text.day, LibraryCalendar::TitleForm::date)),
                LibrarySearch::fold(calendar.dayTitle(text.day, LibraryCalendar::TitleForm::dateWithYear)) });
    }
    const QString before = LibrarySearch::fold(undated.beforeDay);
    text.undated
        = before + QLatin1Char(' ') + day->fullDate + QLatin1Char(' ') + LibrarySearch::fold(undated.afterDate);
    text.titleAt = before.size() + 1;
    text.date = day->date;
    text.dateWithYear = day->dateWithYear;
    return text;
}

const LibrarySearchIndex::Entry &LibrarySearchIndex::entry(const LibraryItem &item)
{
    auto found = m_entries.find(item.id);
    if (found == m_entries.end())
        found = m_entries.insert(item.id, Entry { item, {}, false });
    if (!found->built) {
        found->text = textOf(found->item, m_calendar, m_days);
        found->built = true;
        ++m_builtInPlace;
    }
    return *found;
}

const QString &LibrarySearchIndex::title(const Text &text) const
{
    switch (LibraryCalendar::titleForm(text.day, m_today)) {
    case LibraryCalendar::TitleForm::today:
        return m_todayTitle;
    case LibraryCalendar::TitleForm::yesterday:
        return m_yesterdayTitle;
    case LibraryCalendar::TitleForm::weekday:
        return m_weekdayTitles[text.day.dayOfWeek() - 1];
    case LibraryCalendar::TitleForm::date:
        return text.date;
    case LibraryCalendar::TitleForm::dateWithYear:
        break;
    }
    return text.dateWithYear;
}

QString LibrarySearchIndex::foldedText(const LibraryItem &item)
{
    const Text &text = entry(item).text;
    return text.undated.left(text.titleAt) + title(text) + QLatin1Char(' ') + text.undated.mid(text.titleAt);
}

bool LibrarySearchIndex::matches(const LibraryItem &item, const QStringList &foldedWords)
{
    const Text &text = entry(item).text;
    // The title is worked out only for a word the rest of the text lacks, which is seldom.
    const QString *dayTitle = nullptr;
    for (const QString &word : foldedWords) {
        if (text.undated.contains(word))
            continue;
        if (!dayTitle)
            dayTitle = &title(text);
        if (!dayTitle->contains(word))
            return false;
    }
    return true;
}

qsizetype LibrarySearchIndex::builtCount() const
{
    return std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) { return entry.built; });
}

LibrarySearchIndex::Batch LibrarySearchIndex::unbuilt() const
{
    Batch batch;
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
    DayCache days;
    Built built;
    built.texts.reserve(batch.items.size());
    for (const LibraryItem &item : batch.items) {
        if (cancelled && cancelled())
            break;
        built.texts.append({ item, textOf(item, own, days) });
    }
    return built;
}

qsizetype LibrarySearchIndex::adopt(const Built &built)
{
    qsizetype kept = 0;
    for (const auto &[item, text] : built.texts) {
        const auto found = m_entries.find(item.id);
        if (found == m_entries.end() || found->built || !(found->item == item))
            continue;
        found->text = text;
        found->built = true;
        ++kept;
    }
    return kept;
}
