#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <array>

// One day of the library grid.
struct LibrarySection
{
    QDateTime id; // the start of the day
    QString title; // "Today", "Wednesday", "December 3", …
    QString meta; // "Friday, December 12 · 3 captures"
    QList<LibraryItem> items; // in the order they were given

    friend bool operator==(const LibrarySection &, const LibrarySection &) = default;
};

// The library's day arithmetic and date texts, in one time zone and one locale. Callers pass the
// moment they take as now, so every text can be checked against a fixed clock.
class LibraryCalendar
{
public:
    // The forms a day's title takes, by how far the day lies from today.
    enum class TitleForm { today, yesterday, weekday, date, dateWithYear };

    LibraryCalendar() : LibraryCalendar(QTimeZone::systemTimeZone(), QLocale::system()) { }
    LibraryCalendar(const QTimeZone &zone, const QLocale &locale);

    QDateTime startOfDay(const QDateTime &date) const;

    // The day of a moment in the calendar's zone.
    QDate day(const QDateTime &date) const;

    // "Today", "Yesterday", the weekday for 2 to 6 days back, else the day and month, with the year
    // when it is not now's year (also for dates after now).
    QString dayTitle(const QDateTime &date, const QDateTime &now) const;
    // The form of that title for a day seen from today: days only, no zone or locale.
    static TitleForm titleForm(QDate day, QDate today);
    QString dayTitle(QDate day, TitleForm form) const;
    // The weekday, day and month, with the year when it is not now's year.
    QString dateText(const QDateTime &date, const QDateTime &now, bool alwaysWithYear = false) const;
    QString dateText(QDate day, bool withYear) const;
    // Hour and minute in the locale's short form ("3:45 PM").
    QString time(const QDateTime &date) const;
    // "Today at 3:45 PM".
    QString when(const QDateTime &date, const QDateTime &now) const;
    // The range of several captures: one day gives "Today, 3:45 PM to 4:10 PM" (or when() of the
    // earliest when both times read the same), several days "Monday to Today"; none gives "".
    QString span(const QList<QDateTime> &dates, const QDateTime &now) const;

    // The items grouped by day, newest day first, each day's items in their given order.
    QList<LibrarySection> sections(const QList<LibraryItem> &items, const QDateTime &now) const;

    const QTimeZone &zone() const { return m_zone; }
    const QLocale &locale() const { return m_locale; }

private:
    QString datePattern(bool weekday, bool year) const;
    const QString &pattern(bool weekday, bool year) const { return m_patterns[(weekday ? 2 : 0) + (year ? 1 : 0)]; }

    QTimeZone m_zone;
    QLocale m_locale;
    // The four date patterns, worked out once: every date text of the library uses one of them.
    std::array<QString, 4> m_patterns;
};
