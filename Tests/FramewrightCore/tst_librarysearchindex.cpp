#include "FramewrightCore/Library/LibrarySearch.h"
#include "FramewrightCore/Library/LibrarySearchIndex.h"

#include <QTest>

#include <functional>

namespace {

const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Friday 12 December 2025, 15:45 in Berlin.
const QDateTime friday(QDate(2025, 12, 12), QTime(15, 45), berlin);

LibraryItem record(LibraryMediaKind kind, const QDateTime &createdAt)
{
    return LibraryItem(QUuid::createUuid(), kind, QStringLiteral("R1/Shot.png"), createdAt.toUTC());
}

QString fresh(const LibraryItem &item, const QDateTime &now)
{
    return LibrarySearch::fold(LibrarySearch::searchText(item, LibraryCalendar(berlin, english), now));
}

using Change = std::function<void(LibraryItem &)>;

} // namespace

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
        scrolling.ocrText = QString();
        const LibraryItem lastYear = record(LibraryMediaKind::image, friday.addYears(-1));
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
        QVERIFY(index.foldedText(item).contains(gone));
        (void)index.foldedText(other);
        QCOMPARE(index.builtCount(), 2);

        change(item);
        index.update({ item, other });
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
        index.update({ kept });
        QCOMPARE(index.builtCount(), 1);
    }

    // The text holds "Today" and the weekday of records in the last week: a new day builds every text
    // again, a later moment of the same day builds none.
    void aNewDayBuildsTheTextsAgain()
    {
        const LibraryItem item = record(LibraryMediaKind::image, friday.addSecs(-60));
        LibrarySearchIndex index(LibraryCalendar(berlin, english));
        index.update({ item });
        index.setNow(friday);
        QVERIFY(index.matches(item, { QStringLiteral("today") }));
        index.setNow(friday.addSecs(3600));
        QCOMPARE(index.builtCount(), 1);
        const QDateTime saturday = friday.addDays(1);
        index.setNow(saturday);
        QCOMPARE(index.builtCount(), 0);
        QCOMPARE(index.foldedText(item), fresh(item, saturday));
        QVERIFY(index.matches(item, { QStringLiteral("yesterday") }));
        QVERIFY(!index.matches(item, { QStringLiteral("today") }));
    }
};

QTEST_GUILESS_MAIN(LibrarySearchIndexTest)
#include "tst_librarysearchindex.moc"
