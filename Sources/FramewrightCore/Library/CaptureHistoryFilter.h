#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// The filters of the capture-history strip, in the order of its buttons.
enum class CaptureHistoryFilter { all, screenshots, recordings, gifs };

namespace CaptureHistoryFilters {

const QList<CaptureHistoryFilter> &allCases();
QString rawValue(CaptureHistoryFilter filter);
std::optional<CaptureHistoryFilter> fromRawValue(QStringView raw); // exact, case-sensitive
QString title(CaptureHistoryFilter filter); // "All", "Screenshots", …
QString emptyMessage(CaptureHistoryFilter filter); // "No captures yet", …
bool includes(CaptureHistoryFilter filter, const LibraryItem &item);

} // namespace CaptureHistoryFilters

namespace CaptureHistoryFormat {

// The age shown under a capture: "Just now" below a minute (or for a date in the future), the
// locale's relative words below a week ("5 minutes ago", "Yesterday", first letter upper-cased),
// and otherwise the day and abbreviated month in the locale's order ("5 Nov").
QString ago(const QDateTime &date, const QDateTime &now, const QLocale &locale,
    const QTimeZone &timeZone = QTimeZone::systemTimeZone());

} // namespace CaptureHistoryFormat
