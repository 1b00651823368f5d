#include "FramewrightCore/Library/CaptureHistoryFilter.h"

#include "FramewrightCore/Text/UnicodeText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace CaptureHistoryFilters {

const QList<CaptureHistoryFilter> &allCases()
{
    static const QList<CaptureHistoryFilter> cases { CaptureHistoryFilter::all, CaptureHistoryFilter::screenshots,
        CaptureHistoryFilter::recordings, CaptureHistoryFilter::gifs };
    return cases;
}

QString rawValue(CaptureHistoryFilter filter)
{
    switch (filter) {
    case CaptureHistoryFilter::all:
        return QStringLiteral("all");
    case CaptureHistoryFilter::screenshots:
        return QStringLiteral("screenshots");
    case CaptureHistoryFilter::recordings:
        return QStringLiteral("recordings");
    case CaptureHistoryFilter::gifs:
        return QStringLiteral("gifs");
    }
    Q_UNREACHABLE();
}

std::optional<CaptureHistoryFilter> fromRawValue(QStringView raw)
{
    for (CaptureHistoryFilter filter : allCases()) {
        if (raw == rawValue(filter))
            return filter;
    }
    return std::nullopt;
}

QString title(CaptureHistoryFilter filter)
{
    switch (filter) {
    case CaptureHistoryFilter::all:
        return QStringLiteral("All");
    case CaptureHistoryFilter::screenshots:
        return QStringLiteral("Screenshots");
    case CaptureHistoryFilter::recordings:
        return QStringLiteral("Recordings");
    case CaptureHistoryFilter::gifs:
        return QStringLiteral("GIFs");
    }
    Q_UNREACHABLE();
}

QString emptyMessage(CaptureHistoryFilter filter)
{
    switch (filter) {
    case CaptureHistoryFilter::all:
        return QStringLiteral("No captures yet");
    case CaptureHistoryFilter::screenshots:
        return QStringLiteral("No screenshots yet");
    case CaptureHistoryFilter::recordings:
        return QStringLiteral("No recordings yet");
    case CaptureHistoryFilter::gifs:
        return QStringLiteral("No GIFs yet");
    }
    Q_UNREACHABLE();
}

bool includes(CaptureHistoryFilter filter, const LibraryItem &item)
{
    switch (filter) {
    case CaptureHistoryFilter::all:
        return true;
    case CaptureHistoryFilter::screenshots:
        return item.kind == LibraryMediaKind::image;
    case CaptureHistoryFilter::recordings:
        return item.kind == LibraryMediaKind::movie;
    case CaptureHistoryFilter::gifs:
        return item.kind == LibraryMediaKind::gif;
    }
    return false;
}

} // namespace CaptureHistoryFilters

namespace {

constexpr qint64 minuteMs = 60 * 1000;
constexpr qint64 weekMs = 7 * 24 * 60 * 60 * 1000LL;

icu::Locale icuLocale(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString upperCaseFirst(const QString &text)
{
    const QStringView first = UnicodeText::firstCharacter(text);
    return first.toString().toUpper() + text.mid(first.size());
}

// Whole calendar days, then whole hours and minutes, from date to now in the zone, as a calendar
// counts them (a day across a clock change is still one day).
QString relative(const QDateTime &date, const QDateTime &now, const QLocale &locale, const QTimeZone &timeZone)
{
    const QDateTime start = date.toTimeZone(timeZone);
    int days = 0;
    while (days < 7 && start.addDays(days + 1) <= now)
        ++days;
    const qint64 rest = start.addDays(days).secsTo(now);
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_MINUTE;
    if (days > 0) {
        offset = -days;
        unit = UDAT_REL_UNIT_DAY;
    } else if (rest >= 3600) {
        offset = -double(rest / 3600);
        unit = UDAT_REL_UNIT_HOUR;
    } else {
        offset = -double(rest / 60);
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(
        icuLocale(locale), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.format(offset, unit, text, status);
    if (U_FAILURE(status))
        return QString();
    return upperCaseFirst(fromIcu(text));
}

QString dayAndMonth(const QDateTime &date, const QLocale &locale, const QTimeZone &timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(u"dMMM"), icuLocale(locale), status));
    if (U_FAILURE(status) || !format)
        return QString();
    const QByteArray zoneID = timeZone.id();
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.toStdString())));
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace

namespace CaptureHistoryFormat {

QString ago(const QDateTime &date, const QDateTime &now, const QLocale &locale, const QTimeZone &timeZone)
{
    const qint64 elapsed = date.msecsTo(now);
    if (elapsed < minuteMs)
        return QStringLiteral("Just now");
    if (elapsed < weekMs)
        return relative(date, now, locale, timeZone);
    return dayAndMonth(date, locale, timeZone);
}

} // namespace CaptureHistoryFormat
