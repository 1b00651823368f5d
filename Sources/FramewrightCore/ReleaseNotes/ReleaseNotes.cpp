/*
 * Converts release notes to and from JSON and turns their date text into an instant and a
 * localised day and month. Reading is all or nothing: one bad entry rejects the whole release.
 * displayDate builds on releaseDate, then has ICU choose a pattern for the locale and format with
 * it. ICU handles are held in unique_ptr, and the ICU steps that can fail report through a status
 * that is checked before their results are used.
 */
#include "FramewrightCore/ReleaseNotes/ReleaseNotes.h"

#include "FramewrightCore/ReleaseNotes/DecimalInteger.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>

#include <limits>
#include <memory>

namespace {

// A missing or null picture means none, but a picture of another type, such as a number, rejects
// the feature and with it the release.
std::optional<ReleaseNotes::Feature> featureFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue title = object.value(QLatin1String("title"));
    const QJsonValue detail = object.value(QLatin1String("detail"));
    const QJsonValue picture = object.value(QLatin1String("picture"));
    if (!title.isString() || !detail.isString())
        return std::nullopt;
    ReleaseNotes::Feature feature { title.toString(), detail.toString(), std::nullopt };
    if (picture.isString())
        feature.picture = picture.toString();
    else if (!picture.isUndefined() && !picture.isNull())
        return std::nullopt;
    return feature;
}

// Makes an ICU close function usable as a unique_ptr deleter, so each early return after a failed
// status still closes what was opened.
template<typename Handle, void (*Close)(Handle *)> struct IcuCloser
{
    void operator()(Handle *handle) const { Close(handle); }
};

// These wrappers are plain functions of the exact type IcuCloser takes as its template argument.
void closeGenerator(UDateTimePatternGenerator *generator)
{
    udatpg_close(generator);
}
void closeFormat(UDateFormat *format)
{
    udat_close(format);
}
void closeCalendar(UCalendar *calendar)
{
    ucal_close(calendar);
}

// The calendar that reads the date and the format that prints it share this zone; with differing
// zones the printed day could shift.
const UChar kUtc[] = u"UTC";

} // namespace

std::optional<ReleaseNotes> ReleaseNotes::fromJson(const QJsonObject &object)
{
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue date = object.value(QLatin1String("date"));
    const QJsonValue features = object.value(QLatin1String("new"));
    const QJsonValue fixes = object.value(QLatin1String("fixed"));
    // Checked before any list is read. Empty lists pass; missing ones do not, since an absent key
    // gives an undefined value.
    if (!version.isString() || !date.isString() || !features.isArray() || !fixes.isArray())
        return std::nullopt;
    ReleaseNotes notes;
    notes.version = version.toString();
    notes.date = date.toString();
    for (const QJsonValue &value : features.toArray()) {
        const auto feature = featureFromJson(value);
        if (!feature)
            return std::nullopt;
        notes.newFeatures.append(*feature);
    }
    for (const QJsonValue &value : fixes.toArray()) {
        if (!value.isString())
            return std::nullopt;
        notes.fixed.append(value.toString());
    }
    return notes;
}

std::optional<ReleaseNotes> ReleaseNotes::fromJson(const QByteArray &json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON with an array at the top is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QJsonObject ReleaseNotes::toJson() const
{
    QJsonArray features;
    for (const Feature &feature : newFeatures) {
        QJsonObject object { { QStringLiteral("title"), feature.title }, { QStringLiteral("detail"), feature.detail } };
        // Leaving the key out, rather than writing an empty text, lets fromJson restore a feature
        // without a picture.
        if (feature.picture)
            object.insert(QStringLiteral("picture"), *feature.picture);
        features.append(object);
    }
    return QJsonObject { { QStringLiteral("version"), version }, { QStringLiteral("date"), date },
        { QStringLiteral("new"), features }, { QStringLiteral("fixed"), QJsonArray::fromStringList(fixed) } };
}

std::optional<QDateTime> ReleaseNotes::releaseDate() const
{
    QList<qint64> numbers;
    // The hyphen is always a separator, so no piece can be negative: "-2025-03-14" gives 2025, 3
    // and 14.
    for (const QStringView piece : QStringView(date).split(u'-', Qt::SkipEmptyParts)) {
        if (const auto number = decimalInteger(piece))
            numbers.append(*number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    for (const qint64 number : numbers) {
        // ICU counts months from 0, so 1 is taken off the second number below. The margin at the
        // lower end keeps that subtraction within 32 bits, and the range makes the int32_t casts
        // exact.
        if (number < std::numeric_limits<int32_t>::min() + 1 || number > std::numeric_limits<int32_t>::max() - 1)
            return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCalendar, IcuCloser<UCalendar, closeCalendar>> calendar(
        ucal_open(kUtc, -1, "", UCAL_GREGORIAN, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    // A new calendar holds the current time, and ucal_setDateTime does not set milliseconds;
    // without the clearing they would leak into the result.
    ucal_clear(calendar.get());
    // Lenient, as calendars are: a 13th month or a 32nd day runs on into the next.
    ucal_setDateTime(
        calendar.get(), int32_t(numbers[0]), int32_t(numbers[1] - 1), int32_t(numbers[2]), 12, 0, 0, &status);
    // ICU calls do nothing once status holds a failure, so one check covers both setting the date
    // and reading it.
    const UDate millis = ucal_getMillis(calendar.get(), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(millis), Qt::UTC);
}

std::optional<QString> ReleaseNotes::displayDate(const QLocale &locale) const
{
    const auto released = releaseDate();
    if (!released)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    char localeId[ULOC_FULLNAME_CAPACITY] = {};
    // Turns a language tag into ICU's form, for example "de-DE" into "de_DE".
    uloc_forLanguageTag(locale.bcp47Name().toLatin1().constData(), localeId, sizeof(localeId), nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Some locales default to another calendar, Persian for instance, and would otherwise show a
    // different day and month.
    const QByteArray gregorian = QByteArray(localeId) + "@calendar=gregorian";

    const std::unique_ptr<UDateTimePatternGenerator, IcuCloser<UDateTimePatternGenerator, closeGenerator>> generator(
        udatpg_open(gregorian.constData(), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    const UChar skeleton[] = u"dMMMM"; // day of the month, full month name
    UChar pattern[128];
    // The skeleton only names the fields; ICU supplies order and punctuation. For 14 March, US
    // English gives "March 14" and German "14. März".
    const int32_t patternLength
        = udatpg_getBestPattern(generator.get(), skeleton, -1, pattern, int32_t(std::size(pattern)), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // UDAT_PATTERN as the style makes ICU use the given pattern instead of a predefined date
    // format.
    const std::unique_ptr<UDateFormat, IcuCloser<UDateFormat, closeFormat>> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, gregorian.constData(), kUtc, -1, pattern, patternLength, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    UChar text[256];
    const int32_t length = udat_format(
        format.get(), UDate(released->toMSecsSinceEpoch()), text, int32_t(std::size(text)), nullptr, &status);
    // A text longer than the buffer counts as a failure, so a cut-off date is not returned.
    if (U_FAILURE(status))
        return std::nullopt;
    // UChar and QChar are both 16-bit UTF-16 units. The explicit length matters because a text
    // that exactly fills the buffer has no terminator.
    return QString(reinterpret_cast<const QChar *>(text), length);
}
