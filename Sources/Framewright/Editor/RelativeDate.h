#pragma once

#include <QDateTime>
#include <QString>

namespace RelativeDate {

// "Today, 14:05", "Yesterday, 09:12", or the locale's short date and time.
QString text(const QDateTime &date);

} // namespace RelativeDate
