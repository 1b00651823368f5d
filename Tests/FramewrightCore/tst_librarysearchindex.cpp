/*
 * Checks that a search index over library records returns the same folded text as one made from
 * scratch, while reusing the texts it already keeps. An index gets its records through update()
 * and the current moment through setNow(). Texts are then built one by one when foldedText() or
 * matches() asks for them, or in bulk by passing unbuilt() to build() and its result to adopt().
 * The helpers create records around one fixed Friday in Berlin, and fresh() supplies the reference
 * text. The counters builtCount(), unbuiltCount() and builtInPlace() show whether a step built,
 * kept or dropped a text, which the text alone can't reveal.
 */
#include "FramewrightCore/Library/LibrarySearch.h"
#include "FramewrightCore/Library/LibrarySearchIndex.h"

#include <QTest>

#include <functional>

namespace {

// Zone and locale are pinned so that day boundaries and English day names don't depend on the
// machine running the tests. The zone must stay above friday, which is initialised from it:
// globals in one file are set up in order of definition.
const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Friday 12 December 2025, 15:45 in Berlin.
const QDateTime friday(QDate(2025, 12, 12), QTime(15, 45), berlin);

// Each call draws a new random id, so two records stay distinct even when all else is equal, while
// a copy keeps the id of its original. The time is stored in UTC, so friday becomes 14:45 UTC and
// the calendar has to convert it back to find the Berlin day.
LibraryItem record(LibraryMediaKind kind, const QDateTime &createdAt)
{
    return LibraryItem(QUuid::createUuid(), kind, QStringLiteral("R1/Shot.png"), createdAt.toUTC());
}

// The reference for every text comparison: it composes and folds the text directly from the record
// and never touches an index, so a stale or wrongly retitled text in the index shows up as a
// difference.
QString fresh(const LibraryItem &item, const QDateTime &now)
{
    return LibrarySearch::fold(LibrarySearch::searchText(item, LibraryCalendar(berlin, english), now));
}

using Change = std::function<void(LibraryItem &)>;

// Records of every kind, age and field a query reads, each under a label.
QList<std::pair<QString, LibraryItem>> labelledRecords()
{
    // The fields overlap on purpose, so that a query has near misses to reject. "Résumé" here and
    // "RESUME" in the last record must fold alike, and "deploy" stands both in a file name and in
    // the recognised text of another record.
    LibraryItem receipt = record(LibraryMediaKind::image, friday.addSecs(-3600));
    receipt.note = QStringLiteral("Café receipt");
    receipt.ocrText = QStringLiteral("TOTAL 12,50 € Ölpreis");
    receipt.source = LibraryCaptureSource::window;
    receipt.app = CaptureApp(QStringLiteral("Firefox"), QStringLiteral("firefox"), QStringLiteral("Résumé — Firefox"));
    LibraryItem movie = record(LibraryMediaKind::movie, friday.addDays(-1));
    movie.duration = 12.5;
    movie.source = LibraryCaptureSource::recording;
    LibraryItem gif = record(LibraryMediaKind::gif, friday.addDays(-2));
    gif.fileName = QStringLiteral("R3/Deploy Log.gif");
    LibraryItem scrolling = record(LibraryMediaKind::image, friday.addDays(-30));
    scrolling.source = LibraryCaptureSource::scrolling;
    scrolling.ocrText = QStringLiteral("Invoice 2024-11 deploy");
    LibraryItem lastYear = record(LibraryMediaKind::image, friday.addYears(-1));
    lastYear.note = QStringLiteral("RESUME draft");
    // Just after midnight in Berlin, still the day before in UTC.
    const LibraryItem afterMidnight
        = record(LibraryMediaKind::image, QDateTime(QDate(2025, 12, 11), QTime(0, 30), berlin));
    return { { QStringLiteral("receipt"), receipt }, { QStringLiteral("movie"), movie }, { QStringLiteral("gif"), gif },
        { QStringLiteral("scrolling"), scrolling }, { QStringLiteral("last year"), lastYear },
        { QStringLiteral("after midnight"), afterMidnight } };
}

// The labels of the records the index finds for a query, in the records' order.
QStringList found(
    LibrarySearchIndex &index, const QList<std::pair<QString, LibraryItem>> &records, const QString &query)
{
    // Words are folded before matching because the index compares them with folded text: "CAFÉ"
    // has to become "cafe" to meet the receipt's note. A test that passes words straight to
    // matches() must therefore write them in lower case and without accents.
    QStringList words = LibrarySearch::words(query);
    for (QString &word : words)
        word = LibrarySearch::fold(word);
    QStringList labels;
    for (const auto &[label, item] : records) {
        if (index.matches(item, words))
            labels.append(label);
    }
    return labels;
}

// Keeps the order of the records, which lets a test address one by position: items[1] is the
// movie.
QList<LibraryItem> itemsOf(const QList<std::pair<QString, LibraryItem>> &records)
{
    QList<LibraryItem> items;
    for (const auto &[label, item] : records)
        items.append(item);
    return items;
}

} // namespace

// Test data columns carry their values as QVariant, which needs both types known to the meta-type
// system. The macro has to stand outside any namespace, hence its place after the unnamed one
// closes.
Q_DECLARE_METATYPE(LibraryItem)
Q_DECLARE_METATYPE(Change)

class LibrarySearchIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The kept text is the one built afresh, for records of every kind and age, with now given in the
    // process's local time or in another zone.
    void theKeptTextIsTheFreshText_data()
    {
        QTest::addColumn<LibraryItem>("item");
        QTest::addColumn<QDateTime>("now");
        LibraryItem full = record(LibraryMediaKind::image, friday.addSecs(-3600));
        full.note = QStringLiteral("Café receipt");
        full.ocrText = QStringLiteral("TOTAL 12,50 € Straße");
        full.source = LibraryCaptureSource::window;
        full.app = CaptureApp(QStringLiteral("Firefox"), QStringLiteral("firefox"), QStringLiteral("Résumé — Firefox"));
        LibraryItem movie = record(LibraryMediaKind::movie, friday.addDays(-1));
        movie.duration = 12.5;
        movie.source = LibraryCaptureSource::recording;
        LibraryItem gif = record(LibraryMediaKind::gif, friday.addDays(-4));
        LibraryItem scrolling = record(LibraryMediaKind::image, friday.addDays(-30));
        scrolling.source = LibraryCaptureSource::scrolling;
        // An optional that holds an empty string, which differs from std::nullopt: here
        // recognition has run and found nothing, as the row's label says.
        scrolling.ocrText = QString();
        const LibraryItem lastYear = record(LibraryMediaKind::image, friday.addYears(-1));
        // Created at the very moment used as now, so its age is exactly zero.
        const LibraryItem bare = record(LibraryMediaKind::image, friday);
        // Just after midnight in Berlin, still the day before in UTC.
        const LibraryItem afterMidnight
            = record(LibraryMediaKind::image, QDateTime(QDate(2025, 12, 11), QTime(0, 30), berlin));
        QTest::newRow("note, text and window") << full << friday;
        QTest::newRow("movie yesterday") << movie << friday;
        QTest::newRow("gif four days back") << gif << friday;
        QTest::newRow("scrolling, text read, none found") << scrolling << friday;
        QTest::newRow("last year") << lastYear << friday;
        QTest::newRow("nothing but a file") << bare << friday;
        QTest::newRow("after midnight") << afterMidnight << friday;
        // This row and the next two name the same instant as friday, written as 14:45 in UTC, as
        // 09:45 in New York or in whatever zone the machine uses. The day titles must still follow
        // the calendar's Berlin zone.
        QTest::newRow("now in UTC") << full << friday.toUTC();
        QTest::newRow("now in local time") << movie << friday.toLocalTime();
        QTest::newRow("now in New York") << gif << friday.toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York")));
    }

    void theKeptTextIsTheFreshText()
    {
        QFETCH(LibraryItem, item);
        QFETCH(QDateTime, now);
        LibrarySearchIndex index(LibraryCalendar(berlin, english));
        index.update({ item });
        index.setNow(now);
        // Neither update() nor setNow() builds anything; the first foldedText() call does, which
        // takes the count from 0 to 1.
        QCOMPARE(index.builtCount(), 0);
        QCOMPARE(index.foldedText(item), fresh(item, now));
        QCOMPARE(index.builtCount(), 1);
        // Asked again, the same text, not built again.
        QCOMPARE(index.foldedText(item), fresh(item, now));
        QCOMPARE(index.builtCount(), 1);
    }

    // A record that changes has its text built again, and only that record: the others keep theirs.
    void aChangedRecordIsBuiltAgain_data()
    {
        // Each row gives an edit, a word the text holds before it and must lose, and words it must
        // contain afterwards. The last two are written already folded, such as "olpreis" for
        // "Ölpreis".
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("found");
        QTest::newRow("rename") << Change([](LibraryItem &item) {
            item.fileName = QStringLiteral("R2/Quarterly Plan.png");
            item.captureFileName = CaptureFileName(QStringLiteral("Quarterly Plan"), CaptureFileName::Origin::manual);
        }) << "shot.png"
                                << "quarterly plan";
        QTest::newRow("note") << Change([](LibraryItem &item) { item.note = QStringLiteral("Ölpreis"); }) << "invoice"
                              << "olpreis";
        QTest::newRow("text read") << Change([](LibraryItem &item) { item.ocrText = QStringLiteral("Deploy FAILED"); })
                                   << "lunch"
                                   << "deploy failed";
        // Removing the text adds no new word, so this row looks for "invoice" from the note, which
        // has to survive the rebuild.
        QTest::newRow("text removed") << Change([](LibraryItem &item) { item.ocrText = std::nullopt; }) << "lunch"
                                      << "invoice";
        QTest::newRow("window title") << Change([](LibraryItem &item) {
            item.app = CaptureApp(QStringLiteral("Files"), std::nullopt, QStringLiteral("Downloads"));
        }) << "firefox"
                                      << "downloads";
    }

    void aChangedRecordIsBuiltAgain()
    {
        QFETCH(Change, change);
        QFETCH(QString, gone);
        QFETCH(QString, found);
        LibraryItem item = record(LibraryMediaKind::image, friday.addSecs(-600));
        item.note = QStringLiteral("Invoice");
        item.ocrText = QStringLiteral("lunch menu");
        item.app = CaptureApp(QStringLiteral("Firefox"));
        const LibraryItem other = record(LibraryMediaKind::image, friday.addDays(-2));
        LibrarySearchIndex index(LibraryCalendar(berlin, english));
        index.update({ item, other });
        index.setNow(friday);
        // Proves the word was there to begin with; without this, its absence after the change
        // would show nothing. The call also builds the text that the change must then invalidate.
        QVERIFY(index.foldedText(item).contains(gone));
        (void)index.foldedText(other);
        QCOMPARE(index.builtCount(), 2);

        change(item);
        index.update({ item, other });
        // The count falls from 2 to 1 inside update(), before any text is asked for: the changed
        // record's text is dropped at once, and the other record's is still kept.
        QCOMPARE(index.builtCount(), 1);
        QCOMPARE(index.foldedText(item), fresh(item, friday));
        QVERIFY(!index.foldedText(item).contains(gone));
        QVERIFY(index.matches(item, LibrarySearch::words(found)));
        QCOMPARE(index.foldedText(other), fresh(other, friday));
    }

    void aRecordThatLeavesIsForgotten()
    {
        const LibraryItem kept = record(LibraryMediaKind::image, friday);
        const LibraryItem trashed = record(LibraryMediaKind::movie, friday);
        LibrarySearchIndex index(LibraryCalendar(berlin, english));
        index.update({ kept, trashed });
        index.setNow(friday);
        (void)index.foldedText(kept);
        (void)index.foldedText(trashed);
        // Leaving a record out of the list is what removes it. The movie's text goes with it, so
        // the count drops from 2 to 1 while the kept record's text stays.
        index.update({ kept });
        QCOMPARE(index.builtCount(), 1);
    }

    // The text reads "Today", "Yesterday" or a weekday for the records of the last week, and the date
    // with its year for those of another year: a new day changes those titles and builds no text again.
    void aNewDayMovesTheTitlesWithoutBuilding_data()
    {
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<QDateTime>("later");
        QTest::addColumn<QStringList>("foundLater");
        QTest::addColumn<QStringList>("goneLater");
        const QDateTime saturday = friday.addDays(1);
        QTest::newRow("today becomes yesterday")
            << friday.addSecs(-60) << saturday << QStringList { "yesterday" } << QStringList { "today" };
        // Only a minute passes between creation and the later moment, yet the title must change:
        // it goes by calendar days in Berlin, not by hours elapsed.
        QTest::newRow("just before midnight, just after it")
            << QDateTime(QDate(2025, 12, 12), QTime(23, 59, 30), berlin)
            << QDateTime(QDate(2025, 12, 13), QTime(0, 0, 30), berlin) << QStringList { "yesterday" }
            << QStringList { "today" };
        QTest::newRow("yesterday becomes a weekday")
            << friday.addDays(-1) << saturday << QStringList { "thursday" } << QStringList { "yesterday" };
        // Monday 8 December is seen again on Monday 15 December, seven days on, where a bare
        // weekday would no longer tell the two apart.
        QTest::newRow("a weekday becomes the date")
            << friday.addDays(-4) << friday.addDays(3) << QStringList { "december 8" } << QStringList { "today" };
        QTest::newRow("a new year adds the year to the title")
            << friday.addSecs(-3600) << QDateTime(QDate(2026, 1, 2), QTime(9, 0), berlin)
            << QStringList { "december 12, 2025" } << QStringList { "today", "yesterday" };
        // Now moves back to Wednesday 10 December, so the record lies two days in the future and
        // is named by its weekday.
        QTest::newRow("the clock set back: a record ahead of today")
            << friday << friday.addDays(-2) << QStringList { "friday" } << QStringList { "today" };
        // Runs backwards too: the text is first built in 2025 for a record of 12 December 2024,
        // then read as of 13 December 2024.
        QTest::newRow("a record of last year seen in its own year")
            << friday.addYears(-1) << friday.addYears(-1).addDays(1) << QStringList { "yesterday" }
            << QStringList { "today" };
    }

    void aNewDayMovesTheTitlesWithoutBuilding()
    {
        QFETCH(QDateTime, createdAt);
        QFETCH(QDateTime, later);
        QFETCH(QStringList, foundLater);
        QFETCH(QStringList, goneLater);
        const LibraryItem item = record(LibraryMediaKind::image, createdAt);
        LibrarySearchIndex index(LibraryCalendar(berlin, english));
        index.update({ item });
        index.setNow(friday);
        QCOMPARE(index.foldedText(item), fresh(item, friday));
        QCOMPARE(index.builtInPlace(), 1);
        // The text must already exist when the day changes, so the order of calls matters here:
        // set Friday, read once, then move on. The kept count staying at 1 shows that setNow()
        // doesn't discard it.
        index.setNow(later);
        QCOMPARE(index.builtCount(), 1);
        QCOMPARE(index.foldedText(item), fresh(item, later));
        for (const QString &words : foundLater)
            QVERIFY2(index.matches(item, LibrarySearch::words(words)), qPrintable(words));
        for (const QString &words : goneLater)
            QVERIFY2(!index.matches(item, LibrarySearch::words(words)), qPrintable(words));
        // Still 1 after all the reads for the later day, so the new title was reached without a
        // second build. builtCount() couldn't show this, since a text dropped and rebuilt would
        // also leave it at 1.
        QCOMPARE(index.builtInPlace(), 1);
    }

    // Texts built ahead from a copy find what texts built at the query find: dates and day titles,
    // accents and case, notes, recognised text, kinds, applications and file names.
    void textsBuiltAheadFindWhatTextsBuiltAtOnceFind_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("today") << "today" << QStringList { "receipt" };
        // The record from 00:30 on Thursday is stored as 23:30 UTC on Wednesday. It belongs under
        // "yesterday" and must stay out of the "wednesday" row below, which would catch it if days
        // were counted in UTC.
        QTest::newRow("yesterday, any case") << "YESTERDAY" << QStringList { "movie", "after midnight" };
        QTest::newRow("weekday") << "wednesday" << QStringList { "gif", "scrolling" };
        // All words have to match. The scrolling record contains "2024" in its recognised text but
        // dates from November, and the other December records of this set are from 2025.
        QTest::newRow("month and year") << "december 2024" << QStringList { "last year" };
        QTest::newRow("full date, words in any order") << "2025 november 12 wednesday" << QStringList { "scrolling" };
        QTest::newRow("accent in the record") << "resume" << QStringList { "receipt", "last year" };
        QTest::newRow("accent in the query") << "CAFÉ" << QStringList { "receipt" };
        QTest::newRow("umlaut folded") << "olpreis" << QStringList { "receipt" };
        // "deploy" alone would also fit the gif's file name; "invoice" narrows the result to one
        // record.
        QTest::newRow("recognised text") << "invoice deploy" << QStringList { "scrolling" };
        QTest::newRow("file name") << "deploy log" << QStringList { "gif" };
        QTest::newRow("kind words") << "screen recording" << QStringList { "movie" };
        QTest::newRow("filter title") << "with text" << QStringList { "receipt", "scrolling" };
        QTest::newRow("application") << "firefox window" << QStringList { "receipt" };
        QTest::newRow("nothing") << "zeppelin" << QStringList {};
    }

    void textsBuiltAheadFindWhatTextsBuiltAtOnceFind()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const LibraryCalendar calendar(berlin, english);
        const QList<std::pair<QString, LibraryItem>> records = labelledRecords();
        LibrarySearchIndex atOnce(calendar);
        atOnce.update(itemsOf(records));
        atOnce.setNow(friday);
        LibrarySearchIndex ahead(calendar);
        ahead.update(itemsOf(records));
        ahead.setNow(friday);
        // adopt() returns how many texts it took in, here all six. With nothing left unbuilt, the
        // queries below read only texts made ahead, whereas the other index builds its texts when
        // first queried.
        QCOMPARE(ahead.adopt(LibrarySearchIndex::build(ahead.unbuilt(), calendar)), records.size());
        QCOMPARE(ahead.unbuiltCount(), 0);
        QCOMPARE(found(ahead, records, query), expected);
        QCOMPARE(found(atOnce, records, query), expected);
        for (const auto &[label, item] : records)
            QCOMPARE(ahead.foldedText(item), atOnce.foldedText(item));
    }

    // A record that changes while its text is built ahead keeps no stale text: it is built afresh.
    void aRecordChangedWhileBuildingIsNotGivenTheOldText()
    {
        const LibraryCalendar calendar(berlin, english);
        QList<LibraryItem> items = itemsOf(labelledRecords());
        LibrarySearchIndex index(calendar);
        index.update(items);
        index.setNow(friday);
        // The batch is taken before the edit and so describes the movie without its note. Taking
        // it after the second update() would leave nothing stale to refuse.
        const LibrarySearchIndex::Batch batch = index.unbuilt();
        items[1].note = QStringLiteral("Zeppelin");
        index.update(items);
        // Five of the six texts are accepted. The movie's is turned away because the record
        // changed after the batch was taken, and it stays unbuilt until foldedText() builds it
        // from the current note.
        QCOMPARE(index.adopt(LibrarySearchIndex::build(batch, calendar)), items.size() - 1);
        QCOMPARE(index.unbuiltCount(), 1);
        QCOMPARE(index.foldedText(items.at(1)), fresh(items.at(1), friday));
        QVERIFY(index.matches(items.at(1), { QStringLiteral("zeppelin") }));
    }

    // Texts built ahead on a day that is over are kept, and read with the titles of the day now served.
    void textsBuiltOnAnotherDayReadAsTheNewDay()
    {
        const LibraryCalendar calendar(berlin, english);
        const QList<std::pair<QString, LibraryItem>> records = labelledRecords();
        const QList<LibraryItem> items = itemsOf(records);
        const QDateTime saturday = friday.addDays(1);
        LibrarySearchIndex index(calendar);
        index.update(items);
        index.setNow(friday);
        const LibrarySearchIndex::Built built = LibrarySearchIndex::build(index.unbuilt(), calendar);
        // The day moves on between build() and adopt(), as it would when a long build runs past
        // midnight.
        index.setNow(saturday);
        QCOMPARE(index.adopt(built), items.size());
        QCOMPARE(index.unbuiltCount(), 0);
        QCOMPARE(found(index, records, QStringLiteral("yesterday")), QStringList { "receipt" });
        QCOMPARE(found(index, records, QStringLiteral("today")), QStringList {});
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments. The record of 12 December 2024 is here as well because that day was a
        // Thursday too, so its weekday is searchable despite its age.
        QCOMPARE(found(index, records, QStringLiteral("thursday")),
            (QStringList { "movie", "last year", "after midnight" }));
        for (const LibraryItem &item : items)
            QCOMPARE(index.foldedText(item), fresh(item, saturday));
        // Confirms that the Saturday texts above all came from the adopted ones, with none rebuilt
        // on request.
        QCOMPARE(index.builtInPlace(), 0);
    }

    void aCancelledBuildStops()
    {
        const LibraryCalendar calendar(berlin, english);
        LibrarySearchIndex index(calendar);
        index.update(itemsOf(labelledRecords()));
        index.setNow(friday);
        // The callback answers false twice and true on the third call. A result of two texts out
        // of six fits one question before each text, with those finished before the stop still
        // returned.
        int asked = 0;
        const LibrarySearchIndex::Built built
            = LibrarySearchIndex::build(index.unbuilt(), calendar, [&asked] { return ++asked > 2; });
        QCOMPARE(built.texts.size(), 2);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(LibrarySearchIndexTest)
#include "tst_librarysearchindex.moc"
