/*
 * Checks the filters of the capture history and the text that tells how old a capture is. A filter
 * is a fixed choice with a raw value, a title and a message for an empty list, and includes()
 * matches it against an item's media kind. The age is worked out from elapsed seconds against a
 * fixed moment passed in, not the clock, so the results do not depend on when or where the tests
 * run. From seven days on, a date in the order of the locale replaces the relative form.
 */
#include "FramewrightCore/Library/CaptureHistoryFilter.h"

#include <QTest>

namespace {

// The zone is passed in because a date needs one. In November London is level with UTC, so the
// dates below can be read straight off the UTC moment.
const QTimeZone london(QByteArrayLiteral("Europe/London"));
const QDateTime now(QDate(2024, 11, 12), QTime(15, 30, 0), Qt::UTC);

// Only the kind differs in a way that matters to the filters; the ID is random and the other
// values are fixed.
LibraryItem item(LibraryMediaKind kind)
{
    return LibraryItem(QUuid::createUuid(), kind, QStringLiteral("A/b"), now);
}

} // namespace

class CaptureHistoryFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterTable()
    {
        using F = CaptureHistoryFilter;
        // The lists below are matched by position, so this order is part of the test. A failure
        // here also ends the function before the loop can index past a shorter list.
        QCOMPARE(CaptureHistoryFilters::allCases(), (QList<F> { F::all, F::screenshots, F::recordings, F::gifs }));
        const QStringList raw { "all", "screenshots", "recordings", "gifs" };
        const QStringList titles { "All", "Screenshots", "Recordings", "GIFs" };
        const QStringList empty { "No captures yet", "No screenshots yet", "No recordings yet", "No GIFs yet" };
        for (int i = 0; i < 4; ++i) {
            const F filter = CaptureHistoryFilters::allCases().at(i);
            QCOMPARE(CaptureHistoryFilters::rawValue(filter), raw.at(i));
            QCOMPARE(CaptureHistoryFilters::fromRawValue(raw.at(i)), filter);
            QCOMPARE(CaptureHistoryFilters::title(filter), titles.at(i));
            QCOMPARE(CaptureHistoryFilters::emptyMessage(filter), empty.at(i));
        }
        // "GIFs" is the title of a filter, not its raw value, which is "gifs". Titles and unknown
        // strings are not accepted in its place.
        QCOMPARE(CaptureHistoryFilters::fromRawValue(u"GIFs"), std::nullopt);
        QCOMPARE(CaptureHistoryFilters::fromRawValue(u""), std::nullopt);
    }

    void includes()
    {
        const QList<LibraryMediaKind> kinds = LibraryMediaKinds::allCases();
        for (LibraryMediaKind kind : kinds)
            QVERIFY(CaptureHistoryFilters::includes(CaptureHistoryFilter::all, item(kind)));
        const QList<std::pair<CaptureHistoryFilter, LibraryMediaKind>> only {
            { CaptureHistoryFilter::screenshots, LibraryMediaKind::image },
            { CaptureHistoryFilter::recordings, LibraryMediaKind::movie },
            { CaptureHistoryFilter::gifs, LibraryMediaKind::gif },
        };
        for (const auto &[filter, shown] : only) {
            // Each filter is tried with all kinds, so the test also fails if a filter lets a
            // second kind through.
            for (LibraryMediaKind kind : kinds)
                QCOMPARE(CaptureHistoryFilters::includes(filter, item(kind)), kind == shown);
        }
    }

    void ago_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59 s") << qint64(59) << "en_GB"
                              << "Just now";
        // A capture dated after the present, for instance once the clock was set back, gives a
        // negative age. It is treated like one under a minute.
        QTest::newRow("in the future") << qint64(-3600) << "en_GB"
                                       << "Just now";
        QTest::newRow("60 s") << qint64(60) << "en_GB"
                              << "1 minute ago";
        // Units are cut, not rounded: 359 seconds are 5 whole minutes. In the same way 86,399
        // seconds still give 23 hours, and one second more gives "Yesterday".
        QTest::newRow("5 min") << qint64(5 * 60 + 59) << "en_GB"
                               << "5 minutes ago";
        QTest::newRow("2 h") << qint64(2 * 3600 + 10) << "en_GB"
                             << "2 hours ago";
        QTest::newRow("23 h") << qint64(23 * 3600 + 3599) << "en_GB"
                              << "23 hours ago";
        QTest::newRow("1 day") << qint64(24 * 3600) << "en_GB"
                               << "Yesterday";
        QTest::newRow("3 days") << qint64(3 * 86400 + 5) << "en_GB"
                                << "3 days ago";
        // This moment falls on 5 November, seven calendar days back, yet the text says 6 days
        // because only full spans of 86,400 seconds count.
        QTest::newRow("604,799 s") << qint64(604799) << "en_GB"
                                   << "6 days ago";
        QTest::newRow("604,800 s") << qint64(604800) << "en_GB"
                                   << "5 Nov";
        QTest::newRow("American order") << qint64(604800) << "en_US"
                                        << "Nov 5";
        // The words come from the locale passed in, with the first letter raised to upper case:
        // German would write "gestern" and "vor" inside a sentence.
        QTest::newRow("German yesterday") << qint64(86400) << "de_DE"
                                          << "Gestern";
        QTest::newRow("German minutes") << qint64(300) << "de_DE"
                                        << "Vor 5 Minuten";
    }

    void ago()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, localeName);
        QFETCH(QString, expected);
        QCOMPARE(CaptureHistoryFormat::ago(now.addSecs(-secondsAgo), now, QLocale(localeName), london), expected);
    }

    void relativeFormNeverStartsLowerCase()
    {
        for (const char *name : { "en_GB", "fr_FR", "de_DE", "es_ES", "ru_RU", "nl_NL" }) {
            // The ages reach minutes, hours, yesterday and days. Two days are included because
            // some languages have a word of their own for it, such as "vorgestern" in German.
            for (qint64 seconds : { qint64(90), qint64(7200), qint64(86400), qint64(2 * 86400), qint64(5 * 86400) }) {
                const QString text
                    = CaptureHistoryFormat::ago(now.addSecs(-seconds), now, QLocale(QLatin1String(name)), london);
                // The check for an empty text comes first because at(0) needs a character to read.
                // A digit at the start passes, since it is not lower case.
                QVERIFY2(!text.isEmpty() && !text.at(0).isLower(),
                    qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), text)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(CaptureHistoryFilterTest)
#include "tst_capturehistoryfilter.moc"
