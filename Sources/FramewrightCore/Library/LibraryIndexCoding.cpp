#include "FramewrightCore/Library/LibraryIndexCoding.h"

#include "FramewrightCore/Library/JsonPullReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// ---- dates ----

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

void civilFromDays(qint64 days, qint64 &year, unsigned &month, unsigned &day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = qint64(yearOfEra) + era * 400 + (month <= 2);
}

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

void appendDigits(QByteArray &out, qint64 value, int width)
{
    char buffer[8];
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buffer, width);
}

// ---- identifiers ----

bool isCanonicalUuid(QByteArrayView text)
{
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

QByteArray upperCaseUuid(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

// ---- writing ----

void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    const char *run = p;
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\b':
            out.append("\\b", 2);
            break;
        case '\f':
            out.append("\\f", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        default: {
            const char escape[] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
            out.append(escape, 6);
        }
        }
    }
    out.append(run, end - run);
    out.append('"');
}

// Writes the members of one object, in the order they are added (callers add them sorted),
// "  "-indented, with " : " between key and value.
class ObjectWriter
{
public:
    ObjectWriter(QByteArray &out, int level) : m_out(out), m_level(level) { m_out.append('{'); }

    QByteArray &key(const char *name)
    {
        m_out.append(m_first ? "\n" : ",\n");
        m_first = false;
        m_out.append(QByteArray(2 * (m_level + 1), ' '));
        m_out.append('"').append(name).append("\" : ");
        return m_out;
    }

    void string(const char *name, const QString &value) { appendJsonString(key(name), value); }
    void raw(const char *name, const QByteArray &value) { key(name).append('"').append(value).append('"'); }
    void number(const char *name, qint64 value) { key(name).append(QByteArray::number(value)); }
    void number(const char *name, double value)
    {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        key(name).append(buffer, result.ptr - buffer);
    }

    void finish()
    {
        if (!m_first) {
            m_out.append('\n');
            m_out.append(QByteArray(2 * m_level, ' '));
        }
        m_out.append('}');
    }

private:
    QByteArray &m_out;
    int m_level;
    bool m_first = true;
};

std::optional<QString> encodeRecord(QByteArray &out, const LibraryItem &item)
{
    const QByteArray date = LibraryIndexCoding::formatDate(item.createdAt);
    if (date.isEmpty())
        return QStringLiteral("a record's date cannot be written: %1").arg(item.createdAt.toString(Qt::ISODateWithMs));
    if (item.id.isNull())
        return QStringLiteral("a record has no id");
    if (item.duration && !std::isfinite(*item.duration))
        return QStringLiteral("a record's duration is not a finite number");

    out.append("  ");
    ObjectWriter record(out, 1);
    if (item.app) {
        ObjectWriter app(record.key("app"), 2);
        if (item.app->bundleID)
            app.string("bundleID", *item.app->bundleID);
        app.string("name", item.app->name);
        if (item.app->windowTitle)
            app.string("windowTitle", *item.app->windowTitle);
        app.finish();
    }
    if (item.captureFileName) {
        ObjectWriter name(record.key("captureFileName"), 2);
        name.string("origin", CaptureFileName::originRawValue(item.captureFileName->origin));
        name.string("stem", item.captureFileName->stem);
        name.finish();
    }
    record.raw("createdAt", date);
    if (item.duration)
        record.number("duration", *item.duration);
    record.string("fileName", item.fileName);
    record.raw("id", upperCaseUuid(item.id));
    record.string("kind", LibraryMediaKinds::rawValue(item.kind));
    if (item.note)
        record.string("note", *item.note);
    if (item.ocrText)
        record.string("ocrText", *item.ocrText);
    if (item.pixelHeight)
        record.number("pixelHeight", *item.pixelHeight);
    if (item.pixelWidth)
        record.number("pixelWidth", *item.pixelWidth);
    if (item.source)
        record.string("source", LibraryCaptureSources::rawValue(*item.source));
    record.finish();
    return std::nullopt;
}

// ---- reading ----

// Reads the members of record objects against their schema; the first problem fails the reader.
class RecordReader
{
public:
    explicit RecordReader(JsonPullReader &reader) : r(reader) { }

    bool record(LibraryItem &item);

private:
    bool isNull()
    {
        if (r.peek() != JsonPullReader::Type::null)
            return false;
        r.readNull();
        return true;
    }

    bool string(const char *key, QString &value)
    {
        if (r.peek() != JsonPullReader::Type::string)
            return wrongType(key, "a string");
        return r.readString(value);
    }

    bool optionalString(const char *key, std::optional<QString> &value)
    {
        if (isNull()) {
            value.reset();
            return true;
        }
        QString text;
        if (!string(key, text))
            return false;
        value = text;
        return true;
    }

    bool optionalInteger(const char *key, std::optional<qint64> &value)
    {
        if (isNull()) {
            value.reset();
            return true;
        }
        if (r.peek() != JsonPullReader::Type::number)
            return wrongType(key, "an integer");
        QByteArrayView token;
        if (!r.readNumber(token))
            return false;
        const char *begin = token.data();
        const char *end = begin + token.size();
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
        const auto result = std::from_chars(begin, end, real);
        if (result.ec != std::errc() || result.ptr != end || std::trunc(real) != real || real < -9.2233720368547758e18
            || real >= 9.2233720368547758e18)
            return r.fail(QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(key)));
        value = qint64(real);
        return true;
    }

    bool optionalReal(const char *key, std::optional<double> &value)
    {
        if (isNull()) {
            value.reset();
            return true;
        }
        if (r.peek() != JsonPullReader::Type::number)
            return wrongType(key, "a number");
        QByteArrayView token;
        if (!r.readNumber(token))
            return false;
        double real = 0;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), real);
        if (result.ec != std::errc() || !std::isfinite(real))
            return r.fail(QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
        value = real;
        return true;
    }

    bool app(std::optional<CaptureApp> &value);
    bool captureFileName(std::optional<CaptureFileName> &value);

    bool wrongType(const char *key, const char *expected)
    {
        return r.fail(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
    }

    JsonPullReader &r;
};

bool RecordReader::app(std::optional<CaptureApp> &value)
{
    if (isNull()) {
        value.reset();
        return true;
    }
    if (r.peek() != JsonPullReader::Type::object)
        return wrongType("app", "an object");
    r.beginObject();
    QString name;
    std::optional<QString> bundleID;
    std::optional<QString> windowTitle;
    bool hasName = false;
    bool first = true;
    QByteArray key;
    while (r.nextKey(first, key)) {
        if (key == "name") {
            if (!string("name", name))
                return false;
            hasName = true;
        } else if (key == "bundleID") {
            if (!optionalString("bundleID", bundleID))
                return false;
        } else if (key == "windowTitle") {
            if (!optionalString("windowTitle", windowTitle))
                return false;
        } else if (!r.skipValue()) {
            return false;
        }
    }
    if (r.failed())
        return false;
    if (!hasName)
        return r.fail(QStringLiteral("\"app\" has no \"name\""));
    value = CaptureApp::fromStoredValues(name, bundleID, windowTitle);
    return true;
}

bool RecordReader::captureFileName(std::optional<CaptureFileName> &value)
{
    if (isNull()) {
        value.reset();
        return true;
    }
    if (r.peek() != JsonPullReader::Type::object)
        return wrongType("captureFileName", "an object");
    r.beginObject();
    std::optional<QString> stem;
    std::optional<CaptureFileName::Origin> origin;
    bool first = true;
    QByteArray key;
    while (r.nextKey(first, key)) {
        if (key == "stem") {
            QString text;
            if (!string("stem", text))
                return false;
            stem = text;
        } else if (key == "origin") {
            QString text;
            if (!string("origin", text))
                return false;
            origin = CaptureFileName::originFromRawValue(text);
            if (!origin)
                return r.fail(QStringLiteral("unknown \"origin\" %1").arg(text));
        } else if (!r.skipValue()) {
            return false;
        }
    }
    if (r.failed())
        return false;
    if (!stem || !origin)
        return r.fail(QStringLiteral("\"captureFileName\" lacks \"stem\" or \"origin\""));
    value = CaptureFileName(*stem, *origin);
    return true;
}

bool RecordReader::record(LibraryItem &item)
{
    if (r.peek() != JsonPullReader::Type::object)
        return r.fail(QStringLiteral("a record is not an object"));
    r.beginObject();
    bool hasID = false, hasKind = false, hasFileName = false, hasDate = false;
    bool first = true;
    QByteArray key;
    while (r.nextKey(first, key)) {
        bool ok = true;
        if (key == "id") {
            QByteArray text;
            if (r.peek() != JsonPullReader::Type::string)
                return wrongType("id", "a string");
            ok = r.readStringUtf8(text);
            if (ok && !isCanonicalUuid(text))
                return r.fail(QStringLiteral("\"id\" is not a UUID"));
            item.id = QUuid::fromString(QLatin1String(text));
            hasID = true;
        } else if (key == "kind") {
            QString text;
            ok = string("kind", text);
            const auto kind = LibraryMediaKinds::fromRawValue(text);
            if (ok && !kind)
                return r.fail(QStringLiteral("unknown \"kind\" %1").arg(text));
            item.kind = kind.value_or(LibraryMediaKind::image);
            hasKind = true;
        } else if (key == "fileName") {
            ok = string("fileName", item.fileName);
            hasFileName = true;
        } else if (key == "createdAt") {
            QByteArray text;
            if (r.peek() != JsonPullReader::Type::string)
                return wrongType("createdAt", "a string");
            ok = r.readStringUtf8(text);
            const auto date = LibraryIndexCoding::parseDate(text);
            if (ok && !date)
                return r.fail(QStringLiteral("\"createdAt\" is not an ISO 8601 date and time to the second"));
            item.createdAt = date.value_or(QDateTime());
            hasDate = true;
        } else if (key == "pixelWidth") {
            ok = optionalInteger("pixelWidth", item.pixelWidth);
        } else if (key == "pixelHeight") {
            ok = optionalInteger("pixelHeight", item.pixelHeight);
        } else if (key == "duration") {
            ok = optionalReal("duration", item.duration);
        } else if (key == "ocrText") {
            ok = optionalString("ocrText", item.ocrText);
        } else if (key == "note") {
            ok = optionalString("note", item.note);
        } else if (key == "source") {
            std::optional<QString> text;
            ok = optionalString("source", text);
            if (ok && text) {
                item.source = LibraryCaptureSources::fromRawValue(*text);
                if (!item.source)
                    return r.fail(QStringLiteral("unknown \"source\" %1").arg(*text));
            } else {
                item.source.reset();
            }
        } else if (key == "app") {
            ok = app(item.app);
        } else if (key == "captureFileName") {
            ok = captureFileName(item.captureFileName);
        } else {
            ok = r.skipValue();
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

} // namespace

namespace LibraryIndexCoding {

void sortNewestFirst(QList<LibraryItem> &items)
{
    std::stable_sort(items.begin(), items.end(), [](const LibraryItem &a, const LibraryItem &b) {
        return a.createdAt.toMSecsSinceEpoch() > b.createdAt.toMSecsSinceEpoch();
    });
}

QByteArray formatDate(const QDateTime &date)
{
    if (!date.isValid())
        return QByteArray();
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    const qint64 days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    const qint64 secondOfDay = seconds - days * 86400;
    qint64 year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    if (year < 1 || year > 9999)
        return QByteArray();
    QByteArray text;
    text.reserve(20);
    appendDigits(text, year, 4);
    text.append('-');
    appendDigits(text, month, 2);
    text.append('-');
    appendDigits(text, day, 2);
    text.append('T');
    appendDigits(text, secondOfDay / 3600, 2);
    text.append(':');
    appendDigits(text, secondOfDay / 60 % 60, 2);
    text.append(':');
    appendDigits(text, secondOfDay % 60, 2);
    text.append('Z');
    return text;
}

std::optional<QDateTime> parseDate(QByteArrayView text)
{
    // yyyy-MM-ddTHH:mm:ss followed by the zone designator.
    if (text.size() < 20 || text.at(4) != '-' || text.at(7) != '-' || text.at(10) != 'T' || text.at(13) != ':'
        || text.at(16) != ':')
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digitsAt(text, 0, 4, year) || !digitsAt(text, 5, 2, month) || !digitsAt(text, 8, 2, day)
        || !digitsAt(text, 11, 2, hour) || !digitsAt(text, 14, 2, minute) || !digitsAt(text, 17, 2, second))
        return std::nullopt;
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    const QByteArrayView zone = text.sliced(19);
    int offsetSeconds = 0;
    if (zone == "Z") {
        offsetSeconds = 0;
    } else if ((zone.size() == 6 || zone.size() == 5) && (zone.at(0) == '+' || zone.at(0) == '-')) {
        int zoneHours = 0, zoneMinutes = 0;
        const bool colon = zone.size() == 6;
        if (!digitsAt(zone, 1, 2, zoneHours) || (colon && zone.at(3) != ':')
            || !digitsAt(zone, colon ? 4 : 3, 2, zoneMinutes) || zoneHours > 23 || zoneMinutes > 59)
            return std::nullopt;
        offsetSeconds = (zoneHours * 3600 + zoneMinutes * 60) * (zone.at(0) == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
        + second - offsetSeconds;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

LibraryResult<QByteArray> encode(const QList<LibraryItem> &items)
{
    QByteArray out;
    qsizetype estimate = 16;
    for (const LibraryItem &item : items)
        estimate += 420 + item.fileName.size() + (item.ocrText ? item.ocrText->size() * 3 / 2 : 0)
            + (item.note ? item.note->size() * 3 / 2 : 0);
    out.reserve(estimate);
    out.append("[\n");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(",\n");
        if (const auto problem = encodeRecord(out, items.at(i)))
            return LibraryStoreError::encoding(*problem);
    }
    out.append("\n]");
    return out;
}

LibraryResult<QList<LibraryItem>> decode(QByteArrayView json)
{
    JsonPullReader reader(json);
    RecordReader records(reader);
    QList<LibraryItem> items;
    bool inArray = false;
    if (reader.peek() != JsonPullReader::Type::array) {
        if (!reader.failed())
            reader.fail(QStringLiteral("the document is not an array"));
    } else {
        reader.beginArray();
        inArray = true;
        bool first = true;
        while (reader.nextElement(first)) {
            LibraryItem item;
            if (!records.record(item))
                break;
            items.append(std::move(item));
        }
        reader.atEnd();
    }
    if (reader.failed()) {
        const QString where = inArray
            ? QStringLiteral("record %1, byte %2").arg(items.size() + 1).arg(reader.errorOffset())
            : QStringLiteral("byte %1").arg(reader.errorOffset());
        return LibraryStoreError::damagedIndex(
            QStringLiteral("The library index is damaged (%1): %2").arg(where, reader.error()));
    }
    return items;
}

} // namespace LibraryIndexCoding
