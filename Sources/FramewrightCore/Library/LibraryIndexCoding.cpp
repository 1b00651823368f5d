/*
 * Converts library items to and from a JSON array of record objects and reports a failure as a
 * LibraryStoreError value. Reading runs from readRecords through RecordReader to a Record that
 * holds texts as read; decode turns each into a LibraryItem at once, while
 * LibraryIndexDocument::parse keeps the Records. Writing runs through writeDocument and the
 * writeRecord template, which accepts either kind, so a kept document can be merged with new items
 * without converting its records first. Both directions share the word tables and the range of
 * writable seconds, so an accepted date can also be written. Records are written in the order
 * given; sorting is a separate step, except in LibraryIndexDocument::write, which orders its merge
 * itself.
 */
#include "FramewrightCore/Library/LibraryIndexCoding.h"

#include "FramewrightCore/Library/IndexJsonOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace {

using Text = LibraryIndexDocument::Text;
using Record = LibraryIndexDocument::Record;

// The raw values as UTF-8 words, in the order of allCases().
constexpr const char *kindWords[] = { "image", "movie", "gif" };
// The position of each word is its link to the enumerator, for writing and for reading alike, so a
// word added or moved here needs the same change in allCases().
constexpr const char *sourceWords[]
    = { "area", "window", "fullscreen", "scrolling", "text", "pin", "timer", "clipboard", "file", "recording" };
constexpr const char *originWords[] = { "date", "automatic", "manual" };
// Runs parallel to originWords: originWord finds an index here and uses it there, and fromWord
// goes the other way. Change both arrays together.
constexpr CaptureFileName::Origin origins[]
    = { CaptureFileName::Origin::date, CaptureFileName::Origin::automatic, CaptureFileName::Origin::manual };

// This and sourceWord turn the value into its position in allCases() and use that as the table
// index, so the table must have an entry for each case.
QByteArrayView kindWord(LibraryMediaKind kind)
{
    return kindWords[LibraryMediaKinds::allCases().indexOf(kind)];
}

QByteArrayView sourceWord(LibraryCaptureSource source)
{
    return sourceWords[LibraryCaptureSources::allCases().indexOf(source)];
}

QByteArrayView originWord(CaptureFileName::Origin origin)
{
    return originWords[std::find(std::begin(origins), std::end(origins), origin) - std::begin(origins)];
}

// Finds the word by linear search and returns the value at the same index, so `values` must point
// to at least N entries in the order of `words`. The comparison is exact, so "Image" does not
// match "image"; no match gives nullopt, which callers report as an unknown word.
template<typename T, size_t N>
std::optional<T> fromWord(QByteArrayView word, const char *const (&words)[N], const T *values)
{
    for (size_t i = 0; i < N; ++i) {
        if (word == words[i])
            return values[i];
    }
    return std::nullopt;
}

// ---- dates ----

constexpr qint64 firstWritableSecond = -62135596800LL; // 0001-01-01T00:00:00Z
// Beyond these limits the year no longer fits the four digits that formatSeconds writes.
// parseDateSeconds and secondsOf both test against them before a value goes further.
constexpr qint64 lastWritableSecond = 253402300799LL; // 9999-12-31T23:59:59Z

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year. 1970-01-01 therefore becomes month 10 of year 1969.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down;
    // yearOfEra then stays within 0 to 399.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May. Adding -3 to an unsigned month wraps around but still ends at the
    // right small number.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01. For 1970-01-01, era is 4 and dayOfEra is 135080, so 584388 + 135080 - 719468
    // gives 0.
    return era * 146097 + qint64(dayOfEra) - 719468;
}

void civilFromDays(qint64 days, qint64 &year, unsigned &month, unsigned &day)
{
    days += 719468;
    // Rounds down for days before the shifted origin, as daysFromCivil does for years, so that
    // dayOfEra lies within 0 to 146096.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 is 145999, which gives year 399; without the corrections the division would give 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // mp counts from March, so 10 and 11 are January and February. They belong to the next
    // calendar year, which is why the line below adds one for them.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = qint64(yearOfEra) + era * 400 + (month <= 2);
}

// The caller must have checked that `at + count` lies within the text. Only ASCII digits pass, so
// a sign or a space fails, and on failure `value` may hold the digits read so far.
bool digitsAt(QByteArrayView text, qsizetype at, qsizetype count, int &value)
{
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Fills from the right and pads with zeros, so 7 in width 2 becomes "07". The value must not be
// negative, and digits beyond the width would be dropped. Returns the position after the field, so
// that calls can be chained.
char *putDigits(char *p, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

// Writes "yyyy-MM-ddTHH:mm:ssZ" (20 characters).
void formatSeconds(qint64 seconds, char *out)
{
    // Rounds down to whole days so that secondOfDay is never negative. For -1 the day is -1 and
    // secondOfDay is 86399, giving 1969-12-31T23:59:59Z; plain division would give day 0 and a
    // negative time.
    const qint64 days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    const qint64 secondOfDay = seconds - days * 86400;
    qint64 year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    char *p = putDigits(out, year, 4);
    *p++ = '-';
    p = putDigits(p, month, 2);
    *p++ = '-';
    p = putDigits(p, day, 2);
    *p++ = 'T';
    p = putDigits(p, secondOfDay / 3600, 2);
    *p++ = ':';
    p = putDigits(p, secondOfDay / 60 % 60, 2);
    *p++ = ':';
    p = putDigits(p, secondOfDay % 60, 2);
    *p = 'Z';
}

std::optional<qint64> parseDateSeconds(QByteArrayView text)
{
    // yyyy-MM-ddTHH:mm:ss followed by the zone designator.
    if (text.size() < 20 || text.at(4) != '-' || text.at(7) != '-' || text.at(10) != 'T' || text.at(13) != ':'
        || text.at(16) != ':')
        return std::nullopt;
    // The size check above makes the fixed positions below readable and leaves at least one
    // character for the zone.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digitsAt(text, 0, 4, year) || !digitsAt(text, 5, 2, month) || !digitsAt(text, 8, 2, day)
        || !digitsAt(text, 11, 2, hour) || !digitsAt(text, 14, 2, minute) || !digitsAt(text, 17, 2, second))
        return std::nullopt;
    // Digits alone would let through dates such as February 30, which daysFromCivil would turn
    // into some other day without complaint. A second of 60 is refused too.
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // Whatever follows the seconds must be the zone. A fraction such as ".123Z" ends up here and
    // is refused because it starts with neither a sign nor "Z".
    const QByteArrayView zone = text.sliced(19);
    int offsetSeconds = 0;
    if (zone != "Z") {
        if ((zone.size() != 6 && zone.size() != 5) || (zone.at(0) != '+' && zone.at(0) != '-'))
            return std::nullopt;
        int zoneHours = 0, zoneMinutes = 0;
        // Both "+02:00" and "+0200" are accepted; the colon moves the minutes from position 3 to
        // position 4.
        const bool colon = zone.size() == 6;
        if (!digitsAt(zone, 1, 2, zoneHours) || (colon && zone.at(3) != ':')
            || !digitsAt(zone, colon ? 4 : 3, 2, zoneMinutes) || zoneHours > 23 || zoneMinutes > 59)
            return std::nullopt;
        offsetSeconds = (zoneHours * 3600 + zoneMinutes * 60) * (zone.at(0) == '-' ? -1 : 1);
    }
    // The offset is subtracted because local time runs ahead of UTC by that amount: 12:00:00+02:00
    // becomes 10:00:00Z. This can push a date out of range, as 0001-01-01T00:00:00+01:00 falls an
    // hour before the first writable second.
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
        + second - offsetSeconds;
    // What cannot be written back is not accepted either, so a library never gets stuck.
    if (seconds < firstWritableSecond || seconds > lastWritableSecond)
        return std::nullopt;
    return seconds;
}

std::optional<qint64> secondsOf(const QDateTime &date)
{
    if (!date.isValid())
        return std::nullopt;
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    // Rounds down, also before 1970: -1500 ms becomes -2 s, where plain division would give -1.
    // Rounding in one direction keeps dates sorted by millisecond in order once they are cut to
    // seconds.
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    if (seconds < firstWritableSecond || seconds > lastWritableSecond)
        return std::nullopt;
    return seconds;
}

// ---- identifiers ----

bool isCanonicalUuid(QByteArrayView text)
{
    // Checked before QUuid::fromString, which also takes other spellings such as braces and
    // answers malformed text with a null UUID instead of an error. Lower-case digits are accepted
    // here, although formatUuid writes upper case.
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const char c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// The 36 characters of the upper-case canonical form.
void formatUuid(const QUuid &id, char *out)
{
    static const char hex[] = "0123456789ABCDEF";
    quint8 bytes[16];
    // data1, data2 and data3 are integers in the machine's byte order. Shifting out the high byte
    // first gives the textual order on any machine.
    for (int i = 0; i < 4; ++i)
        bytes[i] = quint8(id.data1 >> (24 - 8 * i));
    bytes[4] = quint8(id.data2 >> 8);
    bytes[5] = quint8(id.data2);
    bytes[6] = quint8(id.data3 >> 8);
    bytes[7] = quint8(id.data3);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = id.data4[i];
    char *p = out;
    for (int i = 0; i < 16; ++i) {
        // A dash before bytes 4, 6, 8 and 10 gives the groups of 8, 4, 4, 4 and 12 digits. With 32
        // digits that fills exactly 36 characters, and no terminator is written.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *p++ = '-';
        *p++ = hex[bytes[i] >> 4];
        *p++ = hex[bytes[i] & 0xF];
    }
}

// ---- writing ----

// Writes stored texts: strings in memory, or texts as they were read, copied when they are written
// the way this writer writes them and escaped again otherwise.
class TextWriter
{
public:
    void operator()(JsonOutput &out, const QString &text) { out.string(text); }
    void operator()(JsonOutput &out, const Text &text)
    {
        if (text.canonical)
            out.put(text.text);
        else
            out.stringFromUtf8(JsonPullReader::unescaped(text, m_scratch));
    }

private:
    // Working space for unescaping, kept as a member so that one buffer serves the texts of a
    // whole document.
    QByteArray m_scratch;
};

qint64 sortKey(const LibraryItem &item)
{
    return item.createdAt.toMSecsSinceEpoch();
}

// Scales seconds to milliseconds so that the key can be compared with that of a LibraryItem when
// both kinds are merged.
qint64 sortKey(const Record &record)
{
    return record.createdAt * 1000;
}

std::optional<qint64> createdSeconds(const LibraryItem &item)
{
    return secondsOf(item.createdAt);
}

// Has a value in every case, since parseDateSeconds checked the range when the record was read.
// The optional is there so that writeRecord can treat both kinds alike.
std::optional<qint64> createdSeconds(const Record &record)
{
    return record.createdAt;
}

// One record object, its keys in ascending code-point order; the same for values in memory and for
// records as read.
template<typename R> std::optional<QString> writeRecord(JsonOutput &out, TextWriter &text, const R &item)
{
    // Returns nullopt on success and a message on failure. Both checks come before the first byte
    // of the record is put out, so a refused record leaves no half-written object behind.
    const std::optional<qint64> seconds = createdSeconds(item);
    if (!seconds)
        return QStringLiteral("a record's date cannot be written");
    if (item.duration && !std::isfinite(*item.duration))
        return QStringLiteral("a record's duration is not a finite number");

    out.put("  ", 2);
    JsonObjectWriter record(out, 1);
    // An empty optional writes no key at all; the reader treats a missing key and a null alike. A
    // new key must go at its sorted place in this sequence, since the order comes from the order
    // of these statements.
    if (item.app) {
        JsonObjectWriter app(record.key("app"), 2);
        if (item.app->bundleID)
            text(app.key("bundleID"), *item.app->bundleID);
        text(app.key("name"), item.app->name);
        if (item.app->windowTitle)
            text(app.key("windowTitle"), *item.app->windowTitle);
        // The nested object shares the output with the record, so it has to be finished before the
        // record's next key is written.
        app.finish();
    }
    if (item.captureFileName) {
        JsonObjectWriter name(record.key("captureFileName"), 2);
        name.ascii("origin", originWord(item.captureFileName->origin));
        text(name.key("stem"), item.captureFileName->stem);
        name.finish();
    }
    // Exactly the length formatSeconds fills, without a terminator, which is why the view below is
    // given its length.
    char date[20];
    formatSeconds(*seconds, date);
    record.ascii("createdAt", QByteArrayView(date, 20));
    if (item.duration)
        record.real("duration", *item.duration);
    text(record.key("fileName"), item.fileName);
    char id[36];
    formatUuid(item.id, id);
    record.ascii("id", QByteArrayView(id, 36));
    record.ascii("kind", kindWord(item.kind));
    if (item.note)
        text(record.key("note"), *item.note);
    if (item.ocrText)
        text(record.key("ocrText"), *item.ocrText);
    if (item.pixelHeight)
        record.integer("pixelHeight", *item.pixelHeight);
    if (item.pixelWidth)
        record.integer("pixelWidth", *item.pixelWidth);
    if (item.source)
        record.ascii("source", sourceWord(*item.source));
    record.finish();
    return std::nullopt;
}

// Writes the whole array; `at(i)` calls `write(out, text, record)` for the i-th record in order.
template<typename At>
std::optional<LibraryStoreError> writeDocument(qsizetype count, const AtomicFile::Sink &sink, At &&at)
{
    // Failures come in two kinds: a record that cannot be expressed is an encoding error and ends
    // the work at once, while trouble with the output becomes a file system error. An empty list
    // gives "[", two line breaks and "]".
    JsonOutput out(sink);
    TextWriter text;
    out.put("[\n", 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            out.put(",\n", 2);
        if (const auto problem = at(i, out, text))
            return LibraryStoreError::encoding(*problem);
        // Stops producing records once the output has failed; the result is then settled by
        // finish() below.
        if (!out.ok())
            break;
    }
    out.put("\n]", 2);
    if (!out.finish())
        return LibraryStoreError::fileSystem(QStringLiteral("The library index could not be written"));
    return std::nullopt;
}

// ---- reading ----

enum class Field {
    id,
    kind,
    fileName,
    createdAt,
    pixelWidth,
    pixelHeight,
    duration,
    ocrText,
    note,
    source,
    app,
    captureFileName,
    unknown
};

Field fieldOf(QByteArrayView key)
{
    // The length picks the case, so a key is compared with two names at most. A new key must be
    // listed under its own length, or it is taken as unknown and skipped.
    switch (key.size()) {
    case 2:
        return key == "id" ? Field::id : Field::unknown;
    case 3:
        return key == "app" ? Field::app : Field::unknown;
    case 4:
        return key == "kind" ? Field::kind : key == "note" ? Field::note : Field::unknown;
    case 6:
        return key == "source" ? Field::source : Field::unknown;
    case 7:
        return key == "ocrText" ? Field::ocrText : Field::unknown;
    case 8:
        return key == "fileName" ? Field::fileName : key == "duration" ? Field::duration : Field::unknown;
    case 9:
        return key == "createdAt" ? Field::createdAt : Field::unknown;
    case 10:
        return key == "pixelWidth" ? Field::pixelWidth : Field::unknown;
    case 11:
        return key == "pixelHeight" ? Field::pixelHeight : Field::unknown;
    case 15:
        return key == "captureFileName" ? Field::captureFileName : Field::unknown;
    default:
        return Field::unknown;
    }
}

// Reads records against their schema; the first problem fails the reader.
class RecordReader
{
public:
    // Keeps a reference, so the JsonPullReader must outlive this object. The methods return false
    // once the reader has failed, and the message stays with the reader.
    explicit RecordReader(JsonPullReader &reader) : r(reader) { }

    bool record(Record &item);

private:
    // Consumes the null when there is one and otherwise leaves the value in place for the caller
    // to read.
    bool isNull()
    {
        if (r.peek() != JsonPullReader::Type::null)
            return false;
        r.readNull();
        return true;
    }

    // A nested object that may be null, read key by key; `present` says whether it was there.
    template<typename ReadKey> bool nestedObject(const char *key, bool &present, ReadKey &&readKey);

    bool wrongType(const char *key, const char *expected)
    {
        return r.fail(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
    }

    bool text(const char *key, Text &value)
    {
        if (r.peek() != JsonPullReader::Type::string)
            return wrongType(key, "a string");
        return r.readStringToken(value);
    }

    // Clears the value first, so null succeeds and leaves it empty, and a failed read leaves
    // nothing stale.
    bool optionalText(const char *key, std::optional<Text> &value)
    {
        value.reset();
        if (isNull())
            return true;
        Text token;
        if (!text(key, token))
            return false;
        value = token;
        return true;
    }

    // A string whose bytes are compared, not kept.
    bool word(const char *key, QByteArrayView &value)
    {
        if (r.peek() != JsonPullReader::Type::string)
            return wrongType(key, "a string");
        return r.readStringView(value);
    }

    bool optionalInteger(const char *key, std::optional<qint64> &value);
    bool optionalReal(const char *key, std::optional<double> &value);
    bool app(std::optional<Record::App> &value);
    bool captureFileName(std::optional<Record::Name> &value);

    JsonPullReader &r;
};

bool RecordReader::optionalInteger(const char *key, std::optional<qint64> &value)
{
    value.reset();
    if (isNull())
        return true;
    if (r.peek() != JsonPullReader::Type::number)
        return wrongType(key, "an integer");
    QByteArrayView token;
    if (!r.readNumber(token))
        return false;
    const char *begin = token.data();
    const char *end = begin + token.size();
    // Plain integers are parsed as integers because a double cannot hold them all:
    // 9007199254740993 would come back as 9007199254740992.
    if (std::none_of(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; })) {
        qint64 integer = 0;
        const auto result = std::from_chars(begin, end, integer);
        if (result.ec != std::errc() || result.ptr != end)
            return r.fail(QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
        value = integer;
        return true;
    }
    // 1.0 and 1e3 are whole numbers too.
    double real = 0;
    // Parses as a double and accepts it only if nothing lies behind the point, so 1.5 fails. The
    // limits are -2^63, which fits a qint64, and 2^63, which does not, hence >= on the upper side;
    // converting a value outside them would be undefined behaviour.
    const auto result = std::from_chars(begin, end, real);
    if (result.ec != std::errc() || result.ptr != end || std::trunc(real) != real || real < -9.2233720368547758e18
        || real >= 9.2233720368547758e18)
        return r.fail(QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(key)));
    value = qint64(real);
    return true;
}

bool RecordReader::optionalReal(const char *key, std::optional<double> &value)
{
    value.reset();
    if (isNull())
        return true;
    if (r.peek() != JsonPullReader::Type::number)
        return wrongType(key, "a number");
    QByteArrayView token;
    if (!r.readNumber(token))
        return false;
    double real = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), real);
    // Refuses numbers too large for a double, such as 1e999. writeRecord relies on a finite
    // duration.
    if (result.ec != std::errc() || !std::isfinite(real))
        return r.fail(QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
    value = real;
    return true;
}

// Null returns true with `present` false, so callers must test both before they look for required
// keys. `readKey` has to consume the value of the key it is given, by reading or skipping it.
template<typename ReadKey> bool RecordReader::nestedObject(const char *key, bool &present, ReadKey &&readKey)
{
    present = false;
    if (isNull())
        return true;
    if (r.peek() != JsonPullReader::Type::object)
        return wrongType(key, "an object");
    r.beginObject();
    bool first = true;
    QByteArrayView name;
    while (r.nextKey(first, name)) {
        if (!readKey(name))
            return false;
    }
    // nextKey ends the loop both at the closing brace and on an error; only this check tells them
    // apart.
    if (r.failed())
        return false;
    present = true;
    return true;
}

bool RecordReader::app(std::optional<Record::App> &value)
{
    value.reset();
    // Collected in a local and assigned at the end, so `value` stays empty unless the object was
    // complete.
    Record::App app;
    bool hasName = false;
    bool present = false;
    const bool ok = nestedObject("app", present, [&](QByteArrayView key) {
        if (key == "name") {
            hasName = true;
            return text("name", app.name);
        }
        if (key == "bundleID")
            return optionalText("bundleID", app.bundleID);
        if (key == "windowTitle")
            return optionalText("windowTitle", app.windowTitle);
        return r.skipValue();
    });
    if (!ok || !present)
        return ok;
    if (!hasName)
        return r.fail(QStringLiteral("\"app\" has no \"name\""));
    value = app;
    return true;
}

bool RecordReader::captureFileName(std::optional<Record::Name> &value)
{
    value.reset();
    Record::Name name;
    bool hasStem = false;
    bool hasOrigin = false;
    bool present = false;
    const bool ok = nestedObject("captureFileName", present, [&](QByteArrayView key) {
        if (key == "stem") {
            hasStem = true;
            return text("stem", name.stem);
        }
        if (key == "origin") {
            QByteArrayView word;
            // `this->` is needed because the local variable hides the method of the same name.
            if (!this->word("origin", word))
                return false;
            const auto origin = fromWord(word, originWords, origins);
            if (!origin)
                return r.fail(QStringLiteral("unknown \"origin\""));
            name.origin = *origin;
            hasOrigin = true;
            return true;
        }
        return r.skipValue();
    });
    if (!ok || !present)
        return ok;
    // Checked after the whole object has been read, since the keys may come in any order.
    if (!hasStem || !hasOrigin)
        return r.fail(QStringLiteral("\"captureFileName\" lacks \"stem\" or \"origin\""));
    value = name;
    return true;
}

bool RecordReader::record(Record &item)
{
    if (r.peek() != JsonPullReader::Type::object)
        return r.fail(QStringLiteral("a record is not an object"));
    r.beginObject();
    // Keys can come in any order, so the required ones are ticked off here and checked after the
    // loop. The optional ones need no flag, as an empty optional already says they were absent.
    bool hasID = false, hasKind = false, hasFileName = false, hasDate = false;
    bool first = true;
    QByteArrayView key;
    while (r.nextKey(first, key)) {
        bool ok = true;
        switch (fieldOf(key)) {
        case Field::id: {
            QByteArrayView text;
            ok = word("id", text);
            if (ok && !isCanonicalUuid(text))
                return r.fail(QStringLiteral("\"id\" is not a UUID"));
            item.id = QUuid::fromString(QLatin1StringView(text.data(), text.size()));
            hasID = true;
            break;
        }
        case Field::kind: {
            QByteArrayView text;
            ok = word("kind", text);
            const auto kind = fromWord(text, kindWords, LibraryMediaKinds::allCases().constData());
            // The test of `ok` matters: if the string itself could not be read, that error stands
            // and the check after the switch returns. The fallback to `image` below is reached
            // only on that failing path and never ends up in an accepted record.
            if (ok && !kind)
                return r.fail(QStringLiteral("unknown \"kind\""));
            item.kind = kind.value_or(LibraryMediaKind::image);
            hasKind = true;
            break;
        }
        case Field::fileName:
            ok = this->text("fileName", item.fileName);
            hasFileName = true;
            break;
        case Field::createdAt: {
            QByteArrayView text;
            ok = word("createdAt", text);
            const auto seconds = parseDateSeconds(text);
            if (ok && !seconds)
                return r.fail(QStringLiteral("\"createdAt\" is not an ISO 8601 date and time to the second"));
            // As with "kind", the fallback 0 only occurs when reading the string failed, and the
            // record is then rejected.
            item.createdAt = seconds.value_or(0);
            hasDate = true;
            break;
        }
        case Field::pixelWidth:
            ok = optionalInteger("pixelWidth", item.pixelWidth);
            break;
        case Field::pixelHeight:
            ok = optionalInteger("pixelHeight", item.pixelHeight);
            break;
        case Field::duration:
            ok = optionalReal("duration", item.duration);
            break;
        case Field::ocrText:
            ok = optionalText("ocrText", item.ocrText);
            break;
        case Field::note:
            ok = optionalText("note", item.note);
            break;
        case Field::source:
            // Cleared first so that null, which is allowed here, leaves the source empty. An
            // unknown word is still an error and is not treated as absent.
            item.source.reset();
            if (!isNull()) {
                QByteArrayView text;
                ok = word("source", text);
                item.source = fromWord(text, sourceWords, LibraryCaptureSources::allCases().constData());
                if (ok && !item.source)
                    return r.fail(QStringLiteral("unknown \"source\""));
            }
            break;
        case Field::app:
            ok = app(item.app);
            break;
        case Field::captureFileName:
            ok = captureFileName(item.captureFileName);
            break;
        case Field::unknown:
            // Unknown keys do not fail the record, but their values are not kept, so they are
            // missing when the document is written again.
            ok = r.skipValue();
            break;
        }
        if (!ok)
            return false;
    }
    if (r.failed())
        return false;
    if (!hasID || !hasKind || !hasFileName || !hasDate)
        return r.fail(QStringLiteral("a record lacks \"id\", \"kind\", \"fileName\" or \"createdAt\""));
    return true;
}

// Turns texts as read into strings.
class TextReader
{
public:
    // Unescaping may use the shared scratch buffer, so the result is turned into a QString before
    // the next call can overwrite it.
    QString operator()(const Text &text)
    {
        return JsonPullReader::toString(JsonPullReader::unescaped(text, m_scratch));
    }
    std::optional<QString> operator()(const std::optional<Text> &text)
    {
        return text ? std::optional<QString>((*this)(*text)) : std::nullopt;
    }

private:
    QByteArray m_scratch;
};

LibraryItem toItem(const Record &record, TextReader &text)
{
    std::optional<CaptureApp> app;
    if (record.app)
        app = CaptureApp::fromStoredValues(
            text(record.app->name), text(record.app->bundleID), text(record.app->windowTitle));
    std::optional<CaptureFileName> name;
    if (record.captureFileName)
        name = CaptureFileName(text(record.captureFileName->stem), record.captureFileName->origin);
    // The calls to `text` among these arguments may run in any order, which does no harm because
    // each returns its own finished string. Dates are given in UTC, the zone formatSeconds writes.
    return LibraryItem(record.id, record.kind, text(record.fileName),
        QDateTime::fromSecsSinceEpoch(record.createdAt, Qt::UTC), record.pixelWidth, record.pixelHeight,
        record.duration, text(record.ocrText), record.source, app, text(record.note), name);
}

// Reads every record of the document in order, handing each to `take`; the error of a damaged
// document, after which no more records come.
template<typename Take> std::optional<LibraryStoreError> readRecords(QByteArrayView json, Take &&take)
{
    JsonPullReader reader(json);
    RecordReader records(reader);
    qsizetype count = 0;
    bool inArray = false;
    if (reader.peek() != JsonPullReader::Type::array) {
        // If peek itself has already failed, its more exact message is kept.
        if (!reader.failed())
            reader.fail(QStringLiteral("the document is not an array"));
    } else {
        reader.beginArray();
        inArray = true;
        bool first = true;
        while (reader.nextElement(first)) {
            // A new Record for each element, so that optional values of one record cannot leak
            // into the next.
            Record record;
            if (!records.record(record))
                break;
            // Only complete records are handed over, but those before a damaged one have already
            // been passed on when the error comes. Callers therefore drop what they collected.
            take(record);
            ++count;
        }
        // The result is not used here; failed() below decides.
        reader.atEnd();
    }
    if (!reader.failed())
        return std::nullopt;
    // Counts from one and names the record being read: a failure after three complete records is
    // reported as record 4. Outside the array only the byte is given.
    const QString where = inArray ? QStringLiteral("record %1, byte %2").arg(count + 1).arg(reader.errorOffset())
                                  : QStringLiteral("byte %1").arg(reader.errorOffset());
    return LibraryStoreError::damagedIndex(
        QStringLiteral("The library index is damaged (%1): %2").arg(where, reader.error()));
}

} // namespace

namespace LibraryIndexCoding {

// The sort is stable, so items with the same millisecond keep their relative order.
void sortNewestFirst(QList<LibraryItem> &items)
{
    std::stable_sort(
        items.begin(), items.end(), [](const LibraryItem &a, const LibraryItem &b) { return sortKey(a) > sortKey(b); });
}

// Writes the items in the order given; call sortNewestFirst before it if the index should be
// sorted.
std::optional<LibraryStoreError> encode(const QList<LibraryItem> &items, const AtomicFile::Sink &sink)
{
    return writeDocument(items.size(), sink,
        [&](qsizetype i, JsonOutput &out, TextWriter &text) { return writeRecord(out, text, items.at(i)); });
}

LibraryResult<QByteArray> encode(const QList<LibraryItem> &items)
{
    QByteArray bytes;
    // Collects the pieces in memory through the overload above; returning true tells the output
    // that the piece was taken.
    if (auto error = encode(items, [&](QByteArrayView piece) {
            bytes.append(piece);
            return true;
        }))
        return *error;
    return bytes;
}

LibraryResult<QList<LibraryItem>> decode(QByteArrayView json)
{
    // Straight to values, one record at a time, without keeping the records as read.
    TextReader text;
    QList<LibraryItem> items;
    // All or nothing: on damage the items converted so far are discarded with the list.
    if (auto error = readRecords(json, [&](const Record &record) { items.append(toItem(record, text)); }))
        return *error;
    return items;
}

} // namespace LibraryIndexCoding

LibraryResult<LibraryIndexDocument> LibraryIndexDocument::parse(QByteArrayView json)
{
    LibraryIndexDocument document;
    // Keeps the records unconverted, so that write can copy canonical texts as they are.
    if (auto error = readRecords(json, [&](const Record &record) { document.m_records.append(record); }))
        return *error;
    return document;
}

std::optional<LibraryStoreError> LibraryIndexDocument::write(
    const QList<LibraryItem> &added, const AtomicFile::Sink &sink) const
{
    // Positions below added.size() stand for the added items, the rest for this document's records.
    const qsizetype count = added.size() + m_records.size();
    // With two added items, position 1 is the second of them and position 3 is the second record
    // of this document.
    auto key = [&](qsizetype i) {
        return i < added.size() ? sortKey(added.at(i)) : sortKey(m_records.at(i - added.size()));
    };
    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions instead of moving records. As the added items have the lower positions and
    // the sort is stable, they come before stored records with an equal key. An item added at 10.4
    // s has key 10400 and precedes a record at 10 s with key 10000, though both are written as
    // second 10.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return key(a) > key(b); });
    return writeDocument(count, sink, [&](qsizetype i, JsonOutput &out, TextWriter &text) {
        const qsizetype at = order.at(i);
        return at < added.size() ? writeRecord(out, text, added.at(at))
                                 : writeRecord(out, text, m_records.at(at - added.size()));
    });
}
