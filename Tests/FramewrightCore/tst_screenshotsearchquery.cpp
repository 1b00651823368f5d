/*
 * Checks how a free-form text answer becomes a web search. decode() finds a JSON object in the
 * text, cleans up its query and applies the rules that validating() also enforces; a query that
 * passes can then build a result address for one of the providers. Refusals come back as distinct
 * kinds, which outcome() turns into text so that one table column covers success and failure
 * alike. Further tests pin the stored provider choice, with its fallback, and the list of model
 * files to fetch.
 */
#include "FramewrightCore/Search/ScreenshotSearchQuery.h"
#include "FramewrightCore/Search/SearchModelFile.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using Invalid = ScreenshotSearchQuery::Invalid;

namespace {

// words(3, 2) is "aa bb cc". The joined length is count × length plus count − 1 spaces, and a
// shorter list equals the beginning of a longer one, so truncated results can be compared
// directly.
QString words(int count, int length)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString(length, QChar(u'a' + i % 26)));
    return list.join(QLatin1Char(' '));
}

// The query goes in unescaped: a backslash sequence in a row is left for the JSON parser to
// interpret, and a double quote would break the object.
QString answerWith(const QString &query)
{
    return QStringLiteral("{\"query\": \"%1\"}").arg(query);
}

// What decode gave, as text: the query itself, or the name of the refusal.
QString outcome(const ScreenshotSearchQuery::DecodeResult &result)
{
    if (const auto *query = std::get_if<ScreenshotSearchQuery>(&result))
        return query->text();
    if (const auto *invalid = std::get_if<Invalid>(&result)) {
        // There is no default branch, so a compiler can warn when a new kind of refusal is added
        // and not named here.
        switch (*invalid) {
        case Invalid::query:
            return QStringLiteral("<query>");
        case Invalid::response:
            return QStringLiteral("<response>");
        case Invalid::noSubject:
            return QStringLiteral("<noSubject>");
        }
    }
    // Reached when the result is neither a query nor an Invalid value, meaning the JSON could not
    // be decoded into a query.
    return QStringLiteral("<decoding error>");
}

} // namespace

// The slots keep no members and prepare their own input, so a single test can be run by name.
class ScreenshotSearchQueryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // After trimming, a query needs 2 to 180 characters and at most 30 words. Control and format
    // characters, web addresses and search operators with a value are refused.
    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // null: refused
        QTest::newRow("plain") << QStringLiteral("red bicycle") << QStringLiteral("red bicycle");
        // The ideographic space U+3000 and the line break are trimmed like ordinary spaces. At the
        // ends they do no harm, while a tab between words further down causes a refusal.
        QTest::newRow("trimmed, case kept") << QStringLiteral(" \n Red Bicycle\u3000") << QStringLiteral("Red Bicycle");
        QTest::newRow("one character") << QStringLiteral("x") << QString();
        QTest::newRow("two characters") << QStringLiteral("xy") << QStringLiteral("xy");
        QTest::newRow("only spaces") << QStringLiteral("     ") << QString();
        QTest::newRow("180 characters") << QString(180, u'a') << QString(180, u'a');
        QTest::newRow("181 characters") << QString(181, u'a') << QString();
        // An e followed by a combining accent is one character to the reader but two in the
        // string. The 360 code units must pass as 180 characters.
        const QString accented = QString(QStringLiteral("e\u0301")).repeated(180);
        QTest::newRow("180 characters of two scalars each") << accented << accented;
        QTest::newRow("30 words") << words(30, 2) << words(30, 2);
        // Just 92 characters long, so it is the number of words that refuses it.
        QTest::newRow("31 words") << words(31, 2) << QString();
        QTest::newRow("tab between words") << QStringLiteral("red\tbicycle") << QString();
        // U+200B is a format character, not white space, so it neither separates the words nor
        // gets trimmed.
        QTest::newRow("zero-width space (format)") << QStringLiteral("red\u200Bbicycle") << QString();
        QTest::newRow("address") << QStringLiteral("see https://example.com") << QString();
        QTest::newRow("scheme separator anywhere") << QStringLiteral("a://b") << QString();
        QTest::newRow("www. after a space") << QStringLiteral("see www.example") << QString();
        QTest::newRow("www. at the start, upper case") << QStringLiteral("WWW.EXAMPLE") << QString();
        QTest::newRow("www. after a letter") << QStringLiteral("awww.nice") << QStringLiteral("awww.nice");
        QTest::newRow("inurl operator first") << QStringLiteral("inurl:admin pages") << QString();
        QTest::newRow("site operator in brackets") << QStringLiteral("(site:example.com) news") << QString();
        // An operator needs its value directly after the colon, so the space here makes "data:"
        // harmless prose. In the next row "data" is the tail of a longer word and is no operator
        // either.
        QTest::newRow("operator word without value") << QStringLiteral("data: now") << QStringLiteral("data: now");
        QTest::newRow("operator word inside a word") << QStringLiteral("metadata:x") << QStringLiteral("metadata:x");
        QTest::newRow("symbols") << QStringLiteral("c++ & c# = fun") << QStringLiteral("c++ & c# = fun");
    }

    void validation()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto query = ScreenshotSearchQuery::validating(text);
        // Tests for null, the table's mark for a refusal, so that an accepted query is compared
        // with its exact text.
        if (expected.isNull()) {
            QVERIFY(!query);
        } else {
            QVERIFY(query);
            QCOMPARE(query->text(), expected);
        }
    }

    // The rows follow the steps of decode(): find the braces, parse the object, strip stock
    // phrases and names, shorten, then validate. The kind of refusal tells which step gave up.
    void decoding_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("withoutPeople");
        QTest::addColumn<QString>("expected");
        QTest::newRow("object alone") << answerWith(QStringLiteral("red bicycle")) << false
                                      << QStringLiteral("red bicycle");
        // Text around the braces is ignored, and so are further keys in the object.
        QTest::newRow("words and a code fence around")
            << QStringLiteral("Sure! ```json\n{\"query\": \"red bicycle\", \"extra\": 1}\n``` Hope it helps.") << false
            << QStringLiteral("red bicycle");
        // Without an opening brace followed by a closing one there is no object to parse, which is
        // reported as a bad response, not as a decoding error.
        QTest::newRow("no opening brace") << QStringLiteral("query: red}") << false << QStringLiteral("<response>");
        QTest::newRow("no closing brace")
            << QStringLiteral("{\"query\": \"red\"") << false << QStringLiteral("<response>");
        QTest::newRow("closing before opening") << QStringLiteral("} red {") << false << QStringLiteral("<response>");
        // From here the braces are found but hold no object with a string under "query", which
        // gives the decoding error.
        QTest::newRow("query is a number")
            << QStringLiteral("{\"query\": 7}") << false << QStringLiteral("<decoding error>");
        QTest::newRow("query is null") << QStringLiteral("{\"query\": null}") << false
                                       << QStringLiteral("<decoding error>");
        QTest::newRow("no query") << QStringLiteral("{\"words\": \"red\"}") << false
                                  << QStringLiteral("<decoding error>");
        QTest::newRow("not JSON") << QStringLiteral("{red bicycle}") << false << QStringLiteral("<decoding error>");
        // The introductory phrase is removed and what follows it becomes the query. If nothing but
        // white space follows, there is no subject.
        QTest::newRow("preamble of this screenshot")
            << answerWith(QStringLiteral("The main subject of this screenshot is a tax form")) << false
            << QStringLiteral("a tax form");
        QTest::newRow("preamble with colon")
            << answerWith(QStringLiteral("Main subject: chess opening")) << false << QStringLiteral("chess opening");
        QTest::newRow("preamble with nothing after")
            << answerWith(QStringLiteral("The main subject is")) << false << QStringLiteral("<noSubject>");
        QTest::newRow("preamble with only a space after")
            << answerWith(QStringLiteral("the main subject is ")) << false << QStringLiteral("<noSubject>");
        QTest::newRow("no visible content")
            << answerWith(QStringLiteral("No Visible Content")) << false << QStringLiteral("<noSubject>");
        // The phrase is recognised inside a longer sentence and in capitals, and it discards the
        // whole answer.
        QTest::newRow("no clear subject inside")
            << answerWith(QStringLiteral("I see NO CLEAR SUBJECT here")) << false << QStringLiteral("<noSubject>");
        // With the option on, the title, the name and the "to" before them disappear together, so
        // the remaining words still read as a query.
        QTest::newRow("titled name removed") << answerWith(QStringLiteral("Letter to Dr. Anna Meyer about rent"))
                                             << true << QStringLiteral("Letter about rent");
        QTest::newRow("titled name kept without the option")
            << answerWith(QStringLiteral("Letter to Dr. Anna Meyer about rent")) << false
            << QStringLiteral("Letter to Dr. Anna Meyer about rent");
        // After "from", a run of capitalised words is taken for a name and removed with the
        // preposition. A single one, as in the row with Bob, is kept.
        QTest::newRow("capitalised words after from")
            << answerWith(QStringLiteral("Invoice from Acme Tools Ltd")) << true << QStringLiteral("Invoice");
        QTest::newRow("one capitalised word after from stays")
            << answerWith(QStringLiteral("Email from Bob")) << true << QStringLiteral("Email from Bob");
        // A lone letter would fail the two-character minimum, so the word "letter" is put before
        // it. A lone digit gets no such help and is refused by validation.
        QTest::newRow("one letter") << answerWith(QStringLiteral("x")) << false << QStringLiteral("letter x");
        QTest::newRow("one accented letter")
            << answerWith(QStringLiteral("\u00e9")) << false << QStringLiteral("letter \u00e9");
        QTest::newRow("one digit") << answerWith(QStringLiteral("7")) << false << QStringLiteral("<query>");
        // 10 × 11 + 9 spaces = 119 characters, which are kept whole. In the next row 10 × 12 + 9 =
        // 129 is too long, and dropping the last word leaves 116.
        QTest::newRow("119 characters keep every word") << answerWith(words(10, 11)) << false << words(10, 11);
        QTest::newRow("120 characters lose the last word") << answerWith(words(10, 12)) << false << words(9, 12);
        // Twenty words of three letters make 79 characters, so the word limit does the cutting
        // here, not the length.
        QTest::newRow("at most 14 words") << answerWith(words(20, 3)) << false << words(14, 3);
        // Shortening drops whole words but keeps the first, even at 150 characters. That is still
        // below the 180 that validation accepts.
        QTest::newRow("one long word is kept") << answerWith(QString(150, u'q')) << false << QString(150, u'q');
        // The doubled backslashes reach the JSON as escapes and decode to real tabs and a line
        // break. These must be turned into single spaces before validation, which refuses a tab
        // between words.
        QTest::newRow("white space rejoined")
            << answerWith(QStringLiteral("red\\t\\tbicycle\\n lamp")) << false << QStringLiteral("red bicycle lamp");
        QTest::newRow("address refused after cleaning")
            << answerWith(QStringLiteral("visit www.example.com")) << false << QStringLiteral("<query>");
    }

    void decoding()
    {
        QFETCH(QString, answer);
        QFETCH(bool, withoutPeople);
        QFETCH(QString, expected);
        QCOMPARE(outcome(ScreenshotSearchQuery::decode(answer, withoutPeople)), expected);
    }

    void answerSizeLimit()
    {
        const QString object = answerWith(QStringLiteral("red bicycle"));
        // Padding after the closing brace brings the answer to exactly 65536 bytes without
        // touching the object. One more space must be refused before the object is even
        // considered.
        const QString largest = object + QString(65536 - object.size(), u' ');
        QCOMPARE(largest.toUtf8().size(), 65536);
        QCOMPARE(outcome(ScreenshotSearchQuery::decode(largest, false)), QStringLiteral("red bicycle"));
        QCOMPARE(
            outcome(ScreenshotSearchQuery::decode(largest + QLatin1Char(' '), false)), QStringLiteral("<response>"));
        // Counted in UTF-8 bytes, not characters.
        const QString wide = object + QString(32768, QChar(0x00e9));
        // Each é takes two bytes in UTF-8, so the answer has 32792 characters but 65560 bytes and
        // is over the limit.
        QCOMPARE(outcome(ScreenshotSearchQuery::decode(wide, false)), QStringLiteral("<response>"));
    }

    // The provider is stored as an int to match the column type and cast back in the test.
    void resultAddress_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::newRow("DuckDuckGo") << int(ScreenshotSearchProvider::duckDuckGo) << QStringLiteral("red bicycle")
                                    << QStringLiteral("https://duckduckgo.com/?q=red%20bicycle");
        QTest::newRow("Google") << int(ScreenshotSearchProvider::google) << QStringLiteral("red bicycle")
                                << QStringLiteral("https://www.google.com/search?q=red%20bicycle");
        QTest::newRow("Bing") << int(ScreenshotSearchProvider::bing) << QStringLiteral("red bicycle")
                              << QStringLiteral("https://www.bing.com/search?q=red%20bicycle");
        // A bare plus sign is commonly read as a space in a query string, so it must be written
        // %2B; spaces themselves become %20.
        QTest::newRow("plus signs survive") << int(ScreenshotSearchProvider::google) << QStringLiteral("c++ tutorial")
                                            << QStringLiteral("https://www.google.com/search?q=c%2B%2B%20tutorial");
        // Unescaped, & would start another parameter and # a fragment, cutting the query short.
        QTest::newRow("delimiters survive") << int(ScreenshotSearchProvider::bing) << QStringLiteral("a&b=c #1")
                                            << QStringLiteral("https://www.bing.com/search?q=a%26b%3Dc%20%231");
        QTest::newRow("non-ASCII") << int(ScreenshotSearchProvider::google) << QStringLiteral("caf\u00e9 menu")
                                   << QStringLiteral("https://www.google.com/search?q=caf%C3%A9%20menu");
    }

    void resultAddress()
    {
        QFETCH(int, provider);
        QFETCH(QString, text);
        QFETCH(QString, address);
        const auto query = ScreenshotSearchQuery::validating(text);
        QVERIFY(query);
        const QUrl url = query->url(ScreenshotSearchProvider(provider));
        QVERIFY(url.isValid());
        // FullyEncoded gives the address as it is sent. The default form of toString() decodes
        // some escapes and would hide mistakes in them.
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
        // Reading the address back must yield a single parameter holding the original text, which
        // proves that no character of the query acted as a delimiter.
        const QUrlQuery items(url);
        QCOMPARE(items.queryItems().size(), 1);
        QCOMPARE(items.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), text);
    }

    void providers()
    {
        QCOMPARE(ScreenshotSearchProviders::allCases(),
            (QList<ScreenshotSearchProvider> { ScreenshotSearchProvider::google, ScreenshotSearchProvider::duckDuckGo,
                ScreenshotSearchProvider::bing }));
        QCOMPARE(ScreenshotSearchProviders::title(ScreenshotSearchProvider::duckDuckGo), QStringLiteral("DuckDuckGo"));
        // The raw value is what preferences hold, apart from the displayed title. Changing it or
        // the key below would make choices already saved unreadable.
        QCOMPARE(
            ScreenshotSearchProviders::rawValue(ScreenshotSearchProvider::duckDuckGo), QStringLiteral("duckDuckGo"));
        QCOMPARE(ScreenshotSearchProviders::defaultsKey, QStringLiteral("screenshotSearchProvider"));
        QCOMPARE(ScreenshotSearchProviders::fromRawValue(QStringLiteral("bing")), ScreenshotSearchProvider::bing);
        // Raw values are matched case-sensitively, so the title "Google" is not accepted in place
        // of "google".
        QCOMPARE(ScreenshotSearchProviders::fromRawValue(QStringLiteral("Google")), std::nullopt);
    }

    // Whatever is absent, unknown or of the wrong type falls back to Google, so a damaged setting
    // still gives a usable provider.
    void storedProvider_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: absent
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QVariant() << int(ScreenshotSearchProvider::google);
        QTest::newRow("bing") << QVariant(QStringLiteral("bing")) << int(ScreenshotSearchProvider::bing);
        QTest::newRow("duckDuckGo") << QVariant(QStringLiteral("duckDuckGo"))
                                    << int(ScreenshotSearchProvider::duckDuckGo);
        QTest::newRow("capital G") << QVariant(QStringLiteral("Google")) << int(ScreenshotSearchProvider::google);
        QTest::newRow("empty") << QVariant(QString()) << int(ScreenshotSearchProvider::google);
        // Position 2 in allCases() is Bing, but a number is not taken as a position.
        QTest::newRow("a number") << QVariant(qint64(2)) << int(ScreenshotSearchProvider::google);
    }

    void storedProvider()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        // An unrelated entry is present in each run, so an absent choice is tested against a map
        // that is not empty.
        QVariantMap preferences { { QStringLiteral("other"), true } };
        if (stored.isValid())
            preferences.insert(ScreenshotSearchProviders::defaultsKey, stored);
        QCOMPARE(ScreenshotSearchProviders::stored(preferences), ScreenshotSearchProvider(expected));
    }

    // Pins the names, sizes and origin of the files, since a change to one value usually calls for
    // changes to others. The total must be the sum: 1107409952 + 445053216 = 1552463168.
    void modelFiles()
    {
        const QList<SearchModelFile> &files = SearchModelFile::files();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].name, QStringLiteral("Qwen3VL-2B-Instruct-Q4_K_M.gguf"));
        QCOMPARE(files[0].bytes, qint64(1107409952));
        QCOMPARE(files[1].name, QStringLiteral("mmproj-Qwen3VL-2B-Instruct-Q8_0.gguf"));
        QCOMPARE(files[1].bytes, qint64(445053216));
        QCOMPARE(files[1].sha256, QStringLiteral("f9a68fabba69c3b81e153367b2c7521030b0fa8bb0de400c9599c8e6725f9c82"));
        QCOMPARE(SearchModelFile::totalBytes(), qint64(1552463168));
        // Ends in the first 12 digits of the revision in the address below, so moving to another
        // revision also means another directory.
        QCOMPARE(SearchModelFile::directoryName(), QStringLiteral("qwen3-vl-2b-52d6c8ffea26"));
        QCOMPARE(files[0].url(),
            QUrl(QStringLiteral("https://huggingface.co/Qwen/Qwen3-VL-2B-Instruct-GGUF/resolve/"
                                "52d6c8ffea26cc873ac5ad116f8631268d7eb503/Qwen3VL-2B-Instruct-Q4_K_M.gguf")));
        // A SHA-256 digest is 32 bytes, or 64 hex digits. Lower case is required as well, which
        // matters if a computed digest is compared as text.
        for (const SearchModelFile &file : files)
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(file.sha256).hasMatch());
    }
};

QTEST_GUILESS_MAIN(ScreenshotSearchQueryTest)
#include "tst_screenshotsearchquery.moc"
