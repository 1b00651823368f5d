#include "FramewrightCore/Library/JsonPullReader.h"
#include "FramewrightCore/Library/LibraryIndexCoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

namespace {

QUuid uuid(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

// Three records: every field set (with text that needs escaping), none set, a movie.
QList<LibraryItem> goldenItems()
{
    LibraryItem full(uuid("0f8e6a8c-1d1e-4c2b-9a55-6b0c2e3f4a5b"), LibraryMediaKind::image,
        QStringLiteral("0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B/Quarterly report 2024-11-05 at 14.03.09.png"),
        utc(2024, 11, 5, 13, 3, 9), 2880, 1800, std::nullopt,
        QString::fromUtf8("Line one\nTab\there \"quoted\" back\\slash \x01 caf\u00e9 \U0001F600"),
        LibraryCaptureSource::window,
        CaptureApp::fromStoredValues(
            QStringLiteral("Safari"), QStringLiteral("org.webkit.safari"), QStringLiteral("Quarterly report")),
        QStringLiteral("Checked twice"),
        CaptureFileName(QStringLiteral("Quarterly report 2024-11-05 at 14.03.09"), CaptureFileName::Origin::automatic));
    LibraryItem bare(uuid("a1b2c3d4-0000-4000-8000-000000000001"), LibraryMediaKind::image,
        QStringLiteral("A1B2C3D4-0000-4000-8000-0000000000AA/Lumatrope 2024-11-05 at 14.03.09.png"),
        utc(2024, 11, 5, 13, 3, 9));
    LibraryItem movie(uuid("a1b2c3d4-0000-4000-8000-000000000002"), LibraryMediaKind::movie,
        QStringLiteral("A1B2C3D4-0000-4000-8000-0000000000BB/Demo.mov"), utc(2023, 1, 2, 3, 4, 5), std::nullopt,
        std::nullopt, 12.5, QString(), LibraryCaptureSource::recording,
        CaptureApp::fromStoredValues(QStringLiteral("Terminal"), std::nullopt, std::nullopt), std::nullopt,
        CaptureFileName(QStringLiteral("Demo"), CaptureFileName::Origin::manual));
    return { full, bare, movie };
}

QByteArray golden()
{
    QFile file(QStringLiteral(FW_SOURCE_DIR "/Tests/FramewrightCore/data/history-golden.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray record(const QByteArray &members)
{
    return "[{\"id\":\"0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B\",\"kind\":\"image\",\"fileName\":\"A/b.png\","
           "\"createdAt\":\"2024-11-05T13:03:09Z\""
        + (members.isEmpty() ? QByteArray() : "," + members) + "}]";
}

} // namespace

class LibraryIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enumerationRawValues()
    {
        QStringList kinds;
        for (LibraryMediaKind kind : LibraryMediaKinds::allCases())
            kinds << LibraryMediaKinds::rawValue(kind);
        QCOMPARE(kinds, QStringList({ "image", "movie", "gif" }));
        QStringList sources;
        for (LibraryCaptureSource source : LibraryCaptureSources::allCases()) {
            sources << LibraryCaptureSources::rawValue(source);
            QCOMPARE(LibraryCaptureSources::fromRawValue(sources.last()), source);
        }
        QCOMPARE(sources,
            QStringList({ "area", "window", "fullscreen", "scrolling", "text", "pin", "timer", "clipboard", "file",
                "recording" }));
        QCOMPARE(LibraryMediaKinds::fromRawValue(u"GIF"), std::nullopt);
        QCOMPARE(LibraryCaptureSources::fromRawValue(u"screen"), std::nullopt);
    }

    void awaitsText()
    {
        LibraryItem item(
            QUuid::createUuid(), LibraryMediaKind::image, QStringLiteral("A/b.png"), utc(2024, 1, 1, 0, 0, 0));
        QVERIFY(item.awaitsText());
        item.ocrText = QString();
        QVERIFY(!item.awaitsText());
        item.ocrText.reset();
        item.kind = LibraryMediaKind::movie;
        QVERIFY(!item.awaitsText());
    }

    void minimalRecordHasFourKeys()
    {
        const LibraryItem bare = goldenItems().at(1);
        const auto bytes = LibraryIndexCoding::encode({ bare });
        QVERIFY(bytes.ok());
        QCOMPARE(bytes.value(),
            QByteArray(
                "[\n  {\n"
                "    \"createdAt\" : \"2024-11-05T13:03:09Z\",\n"
                "    \"fileName\" : \"A1B2C3D4-0000-4000-8000-0000000000AA/Lumatrope 2024-11-05 at 14.03.09.png\",\n"
                "    \"id\" : \"A1B2C3D4-0000-4000-8000-000000000001\",\n"
                "    \"kind\" : \"image\"\n"
                "  }\n]"));
        QCOMPARE(LibraryIndexCoding::encode({}).value(), QByteArray("[\n\n]"));
    }

    void goldenFile()
    {
        const QByteArray expected = golden();
        QVERIFY(!expected.isEmpty());
        const auto bytes = LibraryIndexCoding::encode(goldenItems());
        QVERIFY(bytes.ok());
        QCOMPARE(bytes.value(), expected);

        const auto decoded = LibraryIndexCoding::decode(expected);
        QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().message));
        QCOMPARE(decoded.value().size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(decoded.value().at(i) == goldenItems().at(i), qPrintable(QString::number(i)));

        // Any JSON reader sees the same document, keys sorted.
        const QJsonArray array = QJsonDocument::fromJson(expected).array();
        QCOMPARE(array.size(), 3);
        QCOMPARE(array.at(1).toObject().keys(), QStringList({ "createdAt", "fileName", "id", "kind" }));
        QCOMPARE(array.at(0).toObject().value(QLatin1String("ocrText")).toString(), *goldenItems().at(0).ocrText);
    }

    void fractionOfASecondIsLost()
    {
        LibraryItem item = goldenItems().at(1);
        item.createdAt = utc(2024, 11, 5, 13, 3, 9, 999);
        const auto decoded = LibraryIndexCoding::decode(LibraryIndexCoding::encode({ item }).value());
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value().first().createdAt, utc(2024, 11, 5, 13, 3, 9));
        QVERIFY(!(decoded.value().first() == item));
    }

    void equalDatesKeepTheirOrder()
    {
        QList<LibraryItem> items;
        for (int i = 0; i < 5; ++i)
            items << LibraryItem(QUuid::createUuid(), LibraryMediaKind::image, QStringLiteral("A/%1.png").arg(i),
                utc(2024, 1, 1, 0, 0, i % 2));
        LibraryIndexCoding::sortNewestFirst(items);
        QStringList order;
        for (const LibraryItem &item : items)
            order << item.fileName;
        QCOMPARE(order, QStringList({ "A/1.png", "A/3.png", "A/0.png", "A/2.png", "A/4.png" }));
        auto decoded = LibraryIndexCoding::decode(LibraryIndexCoding::encode(items).value());
        LibraryIndexCoding::sortNewestFirst(decoded.value());
        QCOMPARE(decoded.value(), items);
    }

    void valuesThatCannotBeWrittenAreRefused_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<double>("duration");
        QTest::newRow("invalid date") << QDateTime() << 1.0;
        QTest::newRow("year 10000") << utc(10000, 1, 1, 0, 0, 0) << 1.0;
        QTest::newRow("year 0") << QDateTime(QDate(-1, 12, 31), QTime(12, 0), Qt::UTC) << 1.0;
        QTest::newRow("infinite duration") << utc(2024, 1, 1, 0, 0, 0) << qInf();
        QTest::newRow("NaN duration") << utc(2024, 1, 1, 0, 0, 0) << qQNaN();
    }

    void valuesThatCannotBeWrittenAreRefused()
    {
        QFETCH(QDateTime, date);
        QFETCH(double, duration);
        LibraryItem item = goldenItems().at(1);
        item.createdAt = date;
        item.duration = duration;
        const auto bytes = LibraryIndexCoding::encode({ goldenItems().at(0), item });
        QVERIFY(!bytes.ok());
        QCOMPARE(bytes.error().kind, LibraryStoreError::Kind::encoding);
    }

    void accepted_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("check");
        QTest::newRow("null optional") << record("\"pixelWidth\":null,\"note\":null,\"app\":null") << "plain";
        QTest::newRow("unknown keys") << record("\"extra\":{\"deep\":[1,2,{\"x\":null}]},\"more\":true") << "plain";
        QTest::newRow("escaped slash") << QByteArray(record("").replace("A/b.png", "A\\/b.png")) << "plain";
        QTest::newRow("lower-case id") << QByteArray(
            record("").replace("0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B", "0f8e6a8c-1d1e-4c2b-9a55-6b0c2e3f4a5b"))
                                       << "plain";
        QTest::newRow("zone offset") << QByteArray(record("").replace("13:03:09Z", "15:03:09+02:00")) << "plain";
        QTest::newRow("zone offset without colon")
            << QByteArray(record("").replace("13:03:09Z", "12:33:09-0030")) << "plain";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" + record("")) << "plain";
        QTest::newRow("whole number written as real") << record("\"pixelWidth\":1.0e3,\"pixelHeight\":20") << "size";
        QTest::newRow("empty array") << QByteArray(" [ ] ") << "empty";
        QTest::newRow("escaped key") << QByteArray(record("").replace("\"kind\"", "\"\\u006bind\"")) << "plain";
        QTest::newRow("surrogate pair escape") << record("\"note\":\"\\ud83d\\ude00\"") << "note";
        QTest::newRow("duplicate key, last wins") << record("\"note\":\"x\",\"note\":\"\\ud83d\\ude00\"") << "note";
    }

    void accepted()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, check);
        const auto decoded = LibraryIndexCoding::decode(json);
        QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().message));
        if (check == u"empty") {
            QVERIFY(decoded.value().isEmpty());
            return;
        }
        QCOMPARE(decoded.value().size(), 1);
        const LibraryItem &item = decoded.value().first();
        QCOMPARE(item.id, uuid("0f8e6a8c-1d1e-4c2b-9a55-6b0c2e3f4a5b"));
        QCOMPARE(item.fileName, QStringLiteral("A/b.png"));
        QCOMPARE(item.createdAt, utc(2024, 11, 5, 13, 3, 9));
        QCOMPARE(item.kind, LibraryMediaKind::image);
        if (check == u"size") {
            QCOMPARE(item.pixelWidth, 1000);
            QCOMPARE(item.pixelHeight, 20);
        } else if (check == u"note") {
            QCOMPARE(item.note, QString::fromUtf8("\U0001F600"));
        } else {
            QCOMPARE(item.pixelWidth, std::nullopt);
            QCOMPARE(item.note, std::nullopt);
            QCOMPARE(item.app, std::nullopt);
        }
    }

    void rejected_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray good = record("");
        QTest::newRow("empty text") << QByteArray();
        QTest::newRow("object at the top") << QByteArray("{}");
        QTest::newRow("array of numbers") << QByteArray("[1]");
        QTest::newRow("array of arrays") << QByteArray("[[]]");
        QTest::newRow("no id") << QByteArray(good).replace("\"id\":\"0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B\",", "");
        QTest::newRow("no kind") << QByteArray(good).replace("\"kind\":\"image\",", "");
        QTest::newRow("no fileName") << QByteArray(good).replace("\"fileName\":\"A/b.png\",", "");
        QTest::newRow("no createdAt") << QByteArray(good).replace(",\"createdAt\":\"2024-11-05T13:03:09Z\"", "");
        QTest::newRow("null id") << QByteArray(good).replace("\"0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B\"", "null");
        QTest::newRow("id with braces") << QByteArray(good).replace(
            "\"0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B\"", "\"{0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B}\"");
        QTest::newRow("id not hexadecimal") << QByteArray(good).replace("0F8E6A8C-", "0F8E6A8G-");
        QTest::newRow("unknown kind") << QByteArray(good).replace("\"image\"", "\"photo\"");
        QTest::newRow("kind in capitals") << QByteArray(good).replace("\"image\"", "\"Image\"");
        QTest::newRow("kind as number") << QByteArray(good).replace("\"image\"", "1");
        QTest::newRow("fileName as number") << QByteArray(good).replace("\"A/b.png\"", "7");
        QTest::newRow("fraction of a second") << QByteArray(good).replace("09Z", "09.5Z");
        QTest::newRow("no zone") << QByteArray(good).replace("09Z", "09");
        QTest::newRow("date only") << QByteArray(good).replace("2024-11-05T13:03:09Z", "2024-11-05");
        QTest::newRow("no such day") << QByteArray(good).replace("2024-11-05", "2023-02-29");
        QTest::newRow("hour 24") << QByteArray(good).replace("T13", "T24");
        QTest::newRow("date as number") << QByteArray(good).replace("\"2024-11-05T13:03:09Z\"", "1730811789");
        QTest::newRow("unknown source") << record("\"source\":\"screen\"");
        QTest::newRow("source as number") << record("\"source\":3");
        QTest::newRow("non-integral width") << record("\"pixelWidth\":1.5");
        QTest::newRow("width as text") << record("\"pixelWidth\":\"100\"");
        QTest::newRow("width out of range") << record("\"pixelWidth\":9223372036854775808");
        QTest::newRow("duration as text") << record("\"duration\":\"2\"");
        QTest::newRow("duration too large") << record("\"duration\":1e400");
        QTest::newRow("ocrText as number") << record("\"ocrText\":1");
        QTest::newRow("note as array") << record("\"note\":[]");
        QTest::newRow("app without name") << record("\"app\":{\"bundleID\":\"x\"}");
        QTest::newRow("app name null") << record("\"app\":{\"name\":null}");
        QTest::newRow("app as string") << record("\"app\":\"Safari\"");
        QTest::newRow("name without origin") << record("\"captureFileName\":{\"stem\":\"x\"}");
        QTest::newRow("name without stem") << record("\"captureFileName\":{\"origin\":\"date\"}");
        QTest::newRow("unknown origin") << record("\"captureFileName\":{\"stem\":\"x\",\"origin\":\"typed\"}");
        QTest::newRow("one bad record among good ones")
            << QByteArray("[" + good.mid(1, good.size() - 2) + "," + good.mid(1, good.size() - 2) + ","
                   + QByteArray(good.mid(1, good.size() - 2)).replace("image", "video") + "]");
        QTest::newRow("trailing comma in array") << QByteArray(good).replace("}]", "},]");
        QTest::newRow("trailing comma in object") << QByteArray(good).replace("}]", ",}]");
        QTest::newRow("text after the document") << QByteArray(good + "x");
        QTest::newRow("second document") << QByteArray(good + "[]");
        QTest::newRow("truncated") << good.left(good.size() - 5);
        QTest::newRow("invalid UTF-8") << record("\"note\":\"\xC3\x28\"");
        QTest::newRow("overlong UTF-8") << record("\"note\":\"\xC0\xAF\"");
        QTest::newRow("encoded surrogate") << record("\"note\":\"\xED\xA0\x80\"");
        QTest::newRow("lone surrogate escape") << record("\"note\":\"\\ud83d\"");
        QTest::newRow("unescaped control character") << record("\"note\":\"a\tb\"");
        QTest::newRow("invalid escape") << record("\"note\":\"\\x41\"");
        QTest::newRow("leading zero") << record("\"pixelWidth\":012");
        QTest::newRow("single quotes") << QByteArray(good).replace("\"kind\":\"image\"", "'kind':'image'");
        QTest::newRow("deep nesting") << record("\"extra\":" + QByteArray(300, '[') + QByteArray(300, ']'));
    }

    void rejected()
    {
        QFETCH(QByteArray, json);
        const auto decoded = LibraryIndexCoding::decode(json);
        QVERIFY(!decoded.ok());
        QCOMPARE(decoded.error().kind, LibraryStoreError::Kind::damagedIndex);
    }

    void canonicalTokens_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("canonical");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("\"a/b\"") << true << QByteArray("a/b");
        QTest::newRow("short escapes") << QByteArray("\"\\\"\\\\\\b\\f\\n\\r\\t\"") << true
                                       << QByteArray("\"\\\b\f\n\r\t");
        QTest::newRow("control as \\u00xx") << QByteArray("\"\\u001f\"") << true << QByteArray("\x1f");
        QTest::newRow("upper-case hex") << QByteArray("\"\\u001F\"") << false << QByteArray("\x1f");
        QTest::newRow("\\u for a short form") << QByteArray("\"\\u000a\"") << false << QByteArray("\n");
        QTest::newRow("escaped slash") << QByteArray("\"a\\/b\"") << false << QByteArray("a/b");
        QTest::newRow("escaped letter") << QByteArray("\"\\u0041\"") << false << QByteArray("A");
        QTest::newRow("surrogate pair") << QByteArray("\"\\ud83d\\ude00\"") << false << QByteArray("\xF0\x9F\x98\x80");
    }

    void canonicalTokens()
    {
        QFETCH(QByteArray, token);
        QFETCH(bool, canonical);
        QFETCH(QByteArray, text);
        JsonPullReader reader(token);
        JsonPullReader::StringToken read;
        QVERIFY(reader.readStringToken(read));
        QVERIFY(reader.atEnd());
        QCOMPARE(read.text, QByteArrayView(token));
        QCOMPARE(read.canonical, canonical);
        QByteArray scratch;
        QCOMPARE(JsonPullReader::unescaped(read, scratch).toByteArray(), text);
    }

    // Adding a record through the document gives, byte for byte, what decoding, adding and encoding
    // gives, whatever the form of the document read.
    void addingThroughTheDocumentMatchesEncoding()
    {
        QRandomGenerator random(1105);
        const QStringList texts { "plain", "with \"quotes\" and \\", "line\nbreak\ttab", "caf\u00e9 \U0001F600",
            "control \x01 \x1f", "a/b/c", "" };
        for (int round = 0; round < 40; ++round) {
            QList<LibraryItem> items;
            const int count = int(random.bounded(12));
            for (int i = 0; i < count; ++i) {
                auto text = [&] { return texts.at(random.bounded(int(texts.size()))); };
                LibraryItem item(QUuid::createUuid(), LibraryMediaKinds::allCases().at(random.bounded(3)),
                    QStringLiteral("F/") + text(), utc(2024, 1, 1 + int(random.bounded(3)), 0, 0, 0));
                if (random.bounded(2))
                    item.ocrText = text();
                if (random.bounded(2))
                    item.note = text();
                if (random.bounded(2))
                    item.pixelWidth = random.bounded(5000);
                if (random.bounded(3) == 0)
                    item.duration = random.bounded(100.0);
                if (random.bounded(2))
                    item.source = LibraryCaptureSources::allCases().at(random.bounded(10));
                if (random.bounded(2))
                    item.app = CaptureApp::fromStoredValues(text(), text(), std::nullopt);
                if (random.bounded(2))
                    item.captureFileName = CaptureFileName(text(), CaptureFileName::Origin::manual);
                items << item; // deliberately not sorted
            }
            // Written the way another writer might: escaped slashes, \u escapes, offsets, nulls, extra keys.
            QByteArray document = LibraryIndexCoding::encode(items).value();
            document.replace("F/", "F\\/");
            document.replace("\\n", "\\u000A");
            document.replace("caf", "\\u0063af");
            document.replace("00:00:00Z", "01:00:00+01:00");
            document.replace("\"kind\"", "\"extra\" : [1, {\"x\": null}], \"ocrText\" : null, \"kind\"");
            const auto decoded = LibraryIndexCoding::decode(document);
            QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().message));

            LibraryItem added(QUuid::createUuid(), LibraryMediaKind::image, QStringLiteral("N/new.png"),
                utc(2024, 1, 2, 0, 0, 0, int(random.bounded(2)) * 500));
            QList<LibraryItem> expectedList = decoded.value();
            expectedList.prepend(added);
            LibraryIndexCoding::sortNewestFirst(expectedList);
            const QByteArray expected = LibraryIndexCoding::encode(expectedList).value();

            const auto parsed = LibraryIndexDocument::parse(document);
            QVERIFY(parsed.ok());
            QByteArray written;
            const auto error = parsed->write({ added }, [&](QByteArrayView piece) {
                written.append(piece);
                return true;
            });
            QVERIFY(!error);
            QCOMPARE(written, expected);
        }
    }

    // A text that begins or ends with U+FEFF is text like any other: it reads back as written, and the
    // writer that copies records as read agrees byte for byte with the one that encodes them again.
    void textIsKeptAsWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        const QString bom(QChar(0xFEFF));
        for (const char *field : { "fileName", "ocrText", "note", "appName", "bundleID", "windowTitle", "stem" }) {
            QTest::addRow("%s, leading", field) << field << bom + QStringLiteral("Quarterly report");
            QTest::addRow("%s, trailing", field) << field << QStringLiteral("Quarterly report") + bom;
            QTest::addRow("%s, both", field) << field << bom + bom + QStringLiteral("caf\u00e9") + bom;
        }
    }

    void textIsKeptAsWritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        LibraryItem item(uuid("0f8e6a8c-1d1e-4c2b-9a55-6b0c2e3f4a5b"), LibraryMediaKind::image,
            QStringLiteral("0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B/capture.png"), utc(2024, 11, 5, 13, 3, 9));
        if (field == u"fileName")
            item.fileName = QStringLiteral("0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B/") + text;
        else if (field == u"ocrText")
            item.ocrText = text;
        else if (field == u"note")
            item.note = text;
        else if (field == u"appName")
            item.app = CaptureApp::fromStoredValues(text, std::nullopt, std::nullopt);
        else if (field == u"bundleID")
            item.app = CaptureApp::fromStoredValues(QStringLiteral("Safari"), text, std::nullopt);
        else if (field == u"windowTitle")
            item.app = CaptureApp::fromStoredValues(QStringLiteral("Safari"), std::nullopt, text);
        else
            item.captureFileName = CaptureFileName(text, CaptureFileName::Origin::manual);

        const QByteArray document = LibraryIndexCoding::encode({ item }).value();
        QVERIFY(document.contains(text.toUtf8()));
        const auto decoded = LibraryIndexCoding::decode(document);
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value(), QList<LibraryItem> { item });
        QCOMPARE(LibraryIndexCoding::encode(decoded.value()).value(), document);

        LibraryItem added(uuid("a1b2c3d4-0000-4000-8000-000000000001"), LibraryMediaKind::image,
            QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001/new.png"), utc(2024, 11, 6, 0, 0, 0));
        added.note = text;
        const QByteArray expected = LibraryIndexCoding::encode({ added, decoded.value().first() }).value();
        const auto parsed = LibraryIndexDocument::parse(document);
        QVERIFY(parsed.ok());
        QByteArray written;
        QVERIFY(!parsed->write({ added }, [&](QByteArrayView piece) {
            written.append(piece);
            return true;
        }));
        QCOMPARE(written, expected);

        // The general reader, which every other reader of strings goes through, keeps it too.
        const QByteArray quoted = "\"" + text.toUtf8() + "\"";
        JsonPullReader reader(quoted);
        QString read;
        QVERIFY(reader.readString(read));
        QCOMPARE(read, text);
    }

    // Random damage to a valid document: whatever a general JSON parser rejects, the index reader rejects
    // too, and what the index reader accepts is a JSON array of the same length.
    void damagedDocumentsAreNeverHalfRead()
    {
        const QByteArray original = golden();
        QRandomGenerator random(20241105);
        for (int round = 0; round < 3000; ++round) {
            QByteArray damaged = original;
            const int changes = 1 + int(random.bounded(3));
            for (int c = 0; c < changes; ++c) {
                const qsizetype at = random.bounded(int(damaged.size()));
                switch (random.bounded(3)) {
                case 0:
                    damaged[at] = char(random.bounded(256));
                    break;
                case 1:
                    damaged.remove(at, 1 + random.bounded(4));
                    break;
                default:
                    damaged.insert(at, "\",]}:\\\x80"[random.bounded(7)]);
                }
            }
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(damaged, &error);
            const auto decoded = LibraryIndexCoding::decode(damaged);
            if (error.error != QJsonParseError::NoError)
                QVERIFY2(!decoded.ok(), damaged.constData());
            if (decoded.ok()) {
                QVERIFY2(document.isArray(), damaged.constData());
                QCOMPARE(decoded.value().size(), document.array().size());
            }
        }
    }
};

QTEST_GUILESS_MAIN(LibraryIndexTest)
#include "tst_libraryindex.moc"
