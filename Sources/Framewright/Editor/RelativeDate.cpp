/*
 * Words a moment as day and time in the default locale, comparing calendar days, not elapsed
 * hours: at 00:01, a time two minutes earlier already reads "Yesterday".
 */
#include "Framewright/Editor/RelativeDate.h"

#include <QLocale>

namespace RelativeDate {

QString text(const QDateTime &date)
{
    const QLocale locale;
    const QDate day = date.date();
    const QDate today = QDate::currentDate();
    QString dayText;
    if (day == today)
        dayText = QStringLiteral("Today");
    else if (day == today.addDays(-1))
        dayText = QStringLiteral("Yesterday");
    else
        dayText = locale.toString(day, QLocale::ShortFormat);
    return dayText + QStringLiteral(", ") + locale.toString(date.time(), QLocale::ShortFormat);
}

} // namespace RelativeDate
