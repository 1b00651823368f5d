#include "FramewrightCore/Library/LibraryCalendar.h"

#include <QMap>
#include <QRegularExpression>

namespace {

QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

} // namespace

LibraryCalendar::LibraryCalendar(const QTimeZone &zone, const QLocale &locale) : m_zone(zone), m_locale(locale)
{
    for (bool weekday : { false, true }) {
        for (bool year : { false, true })
            m_patterns[(weekday ? 2 : 0) + (year ? 1 : 0)] = datePattern(weekday, year);
    }
}

QDate LibraryCalendar::day(const QDateTime &date) const
{
    return date.toTimeZone(m_zone).date();
}

QDateTime LibraryCalendar::startOfDay(const QDateTime &date) const
{
    return day(date).startOfDay(m_zone);
}

// The locale's long date pattern with the weekday and the year taken out where they are not
// wanted, so the order of day and month stays the locale's own.
QString LibraryCalendar::datePattern(bool weekday, bool year) const
{
    // Compiled once, before any thread uses them: every section title and every date in the library
    // passes through here, and compiling a pattern costs more than applying it.
    static const QRegularExpression weekdayPart = compiled(QStringLiteral("d{4}[\\s,.\\-/]*|[\\s,.\\-/]*d{4}"));
    static const QRegularExpression yearPart = compiled(QStringLiteral("[\\s,.\\-/]*y+$|y+[\\s,.\\-/]*"));
    QString pattern = m_locale.dateFormat(QLocale::LongFormat);
    if (!weekday)
        pattern.remove(weekdayPart);
    if (!year)
        pattern.remove(yearPart);
    return pattern.trimmed();
}

QString LibraryCalendar::dayTitle(const QDateTime &date, const QDateTime &now) const
{
    const QDate when = day(date);
    return dayTitle(when, titleForm(when, day(now)));
}

LibraryCalendar::TitleForm LibraryCalendar::titleForm(QDate day, QDate today)
{
    const qint64 days = day.daysTo(today);
    if (days == 0)
        return TitleForm::today;
    if (days == 1)
        return TitleForm::yesterday;
    if (days >= 2 && days <= 6)
        return TitleForm::weekday;
    return day.year() != today.year() ? TitleForm::dateWithYear : TitleForm::date;
}

QString LibraryCalendar::dayTitle(QDate day, TitleForm form) const
{
    switch (form) {
    case TitleForm::today:
        return QStringLiteral("Today");
    case TitleForm::yesterday:
        return QStringLiteral("Yesterday");
    case TitleForm::weekday:
        return m_locale.dayName(day.dayOfWeek(), QLocale::LongFormat);
    case TitleForm::date:
    case TitleForm::dateWithYear:
        break;
    }
    return m_locale.toString(day, pattern(false, form == TitleForm::dateWithYear));
}

QString LibraryCalendar::dateText(const QDateTime &date, const QDateTime &now, bool alwaysWithYear) const
{
    const QDate when = day(date);
    return dateText(when, alwaysWithYear || when.year() != day(now).year());
}

QString LibraryCalendar::dateText(QDate day, bool withYear) const
{
    return m_locale.toString(day, pattern(true, withYear));
}

QString LibraryCalendar::time(const QDateTime &date) const
{
    return m_locale.toString(date.toTimeZone(m_zone).time(), QLocale::ShortFormat);
}

QString LibraryCalendar::when(const QDateTime &date, const QDateTime &now) const
{
    return dayTitle(date, now) + QStringLiteral(" at ") + time(date);
}

QString LibraryCalendar::span(const QList<QDateTime> &dates, const QDateTime &now) const
{
    if (dates.isEmpty())
        return {};
    const auto [earliest, latest] = std::minmax_element(dates.begin(), dates.end());
    if (day(*earliest) == day(*latest)) {
        const QString from = time(*earliest);
        const QString to = time(*latest);
        if (from == to)
            return when(*earliest, now);
        return dayTitle(*earliest, now) + QStringLiteral(", ") + from + QStringLiteral(" to ") + to;
    }
    return dayTitle(*earliest, now) + QStringLiteral(" to ") + dayTitle(*latest, now);
}

QList<LibrarySection> LibraryCalendar::sections(const QList<LibraryItem> &items, const QDateTime &now) const
{
    // The library keeps its records newest first, so each day is one run of them: the runs are cut out
    // whole, each record copied once. Records in any other order are grouped through a map.
    QList<QDate> days;
    days.reserve(items.size());
    bool newestFirst = true;
    for (const LibraryItem &item : items) {
        days.append(day(item.createdAt));
        if (days.size() > 1 && days.at(days.size() - 2) < days.last())
            newestFirst = false;
    }
    QList<std::pair<QDate, QList<LibraryItem>>> grouped;
    if (newestFirst) {
        for (qsizetype start = 0; start < items.size();) {
            qsizetype end = start + 1;
            while (end < items.size() && days.at(end) == days.at(start))
                ++end;
            grouped.append({ days.at(start), items.mid(start, end - start) });
            start = end;
        }
    } else {
        QMap<QDate, QList<LibraryItem>> byDay;
        for (qsizetype i = 0; i < items.size(); ++i)
            byDay[days.at(i)].append(items.at(i));
        for (auto it = byDay.constEnd(); it != byDay.constBegin();) {
            --it;
            grouped.append({ it.key(), it.value() });
        }
    }
    QList<LibrarySection> result;
    result.reserve(grouped.size());
    for (const auto &[date, dayItems] : std::as_const(grouped)) {
        const QDateTime start = date.startOfDay(m_zone);
        const qsizetype count = dayItems.size();
        const QString countText = count == 1 ? QStringLiteral("1 capture") : QStringLiteral("%1 captures").arg(count);
        result.append(
            { start, dayTitle(start, now), dateText(start, now) + QStringLiteral(" \u00B7 ") + countText, dayItems });
    }
    return result;
}
