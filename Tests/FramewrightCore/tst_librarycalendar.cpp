/*
 * Checks how the library sorts its captures for the eye: which filters an item passes, how search
 * text is folded and matched, how days are titled and grouped, and how durations and sizes are
 * written. The time zone, the locale and the present moment are fixed and passed in, so the
 * results do not depend on the machine or the day. Most checks are tables of rows; the folding
 * table is compared with a plain restatement of the rule instead of written-out results.
 */
#include "FramewrightCore/Library/LibraryCalendar.h"
#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Library/LibraryFormat.h"
#include "FramewrightCore/Library/LibrarySearch.h"

#include <QTest>

namespace {

// Must stay above the date below, which is built from it: objects of one source file are
// initialised in the order they are declared.
const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Friday, 12 December 2025, 15:45 in Berlin.
const QDateTime friday(QDate(2025, 12, 12), QTime(15, 45), berlin);

// The file name ends in .png whatever the kind, so a filter that went by the extension would fail
// the movie and GIF rows.
LibraryItem item(LibraryMediaKind kind, std::optional<LibraryCaptureSource> source, const QDateTime &createdAt = friday,
    const std::optional<QString> &text = std::nullopt)
{
    return LibraryItem(QUuid::createUuid(), kind, QStringLiteral("A1/Lumatrope shot.png"), createdAt, std::nullopt,
        std::nullopt, std::nullopt, text, source);
}

} // namespace

// The library's filters, search text and folding, day titles and sections, and duration and size texts.
class LibraryCalendarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterRules_data()
    {
        // The enums travel as plain integers so that the source can use -1 for an item that has
        // none.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("source"); // -1: none
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("passes"); // the filters' raw values it passes, in order

        QTest::newRow("screenshot") << int(LibraryMediaKind::image) << int(LibraryCaptureSource::area) << QString()
                                    << "all screenshots";
        QTest::newRow("image without a source") << int(LibraryMediaKind::image) << -1 << QString() << "all screenshots";
        // A scrolling capture is an image too, yet it leaves the screenshots and passes a filter
        // of its own.
        QTest::newRow("scrolling image") << int(LibraryMediaKind::image) << int(LibraryCaptureSource::scrolling)
                                         << QString() << "all scrolling";
        QTest::newRow("movie") << int(LibraryMediaKind::movie) << int(LibraryCaptureSource::recording) << QString()
                               << "all recordings";
        QTest::newRow("gif") << int(LibraryMediaKind::gif) << -1 << QString() << "all gifs";
        QTest::newRow("with text") << int(LibraryMediaKind::image) << int(LibraryCaptureSource::text)
                                   << QStringLiteral("Invoice") << "all screenshots withText";
        QTest::newRow("white space is no text") << int(LibraryMediaKind::image) << int(LibraryCaptureSource::text)
                                                << QStringLiteral(" \n\t") << "all screenshots";
    }

    void filterRules()
    {
        QFETCH(int, kind);
        QFETCH(int, source);
        QFETCH(QString, text);
        QFETCH(QString, passes);
        // A null text becomes no text at all, while the white-space row reaches the filter as a
        // text that is present but blank.
        const LibraryItem one
            = item(LibraryMediaKind(kind), source < 0 ? std::nullopt : std::optional(LibraryCaptureSource(source)),
                friday, text.isNull() ? std::nullopt : std::optional(text));
        QStringList passed;
        // The names are joined in the order of allCases(), so a change of that order fails the
        // rows as well.
        for (LibraryFilter filter : LibraryFilters::allCases()) {
            if (LibraryFilters::passes(filter, one))
                passed << LibraryFilters::rawValue(filter);
        }
        QCOMPARE(passed.join(QLatin1Char(' ')), passes);
    }

    void searchFoldsCaseAndDiacritics()
    {
        QCOMPARE(LibrarySearch::fold(QStringLiteral("Résumé")), QStringLiteral("resume"));
        QCOMPARE(LibrarySearch::fold(QStringLiteral("TODAY")), QStringLiteral("today"));
        // Splitting leaves the case alone; folding each word is a separate step for the caller.
        QCOMPARE(LibrarySearch::words(QStringLiteral("  shot \t TODAY ")), (QStringList { "shot", "TODAY" }));
        QVERIFY(LibrarySearch::words(QStringLiteral("   ")).isEmpty());

        const LibraryCalendar calendar(berlin, english);
        const LibraryItem cv
            = item(LibraryMediaKind::image, LibraryCaptureSource::area, friday, QStringLiteral("My Résumé"));
        // The item's text is folded once and each query word is folded before the match, since
        // matches() is given both sides already folded.
        const QString text = LibrarySearch::fold(LibrarySearch::searchText(cv, calendar, friday));
        const auto finds = [&](const QString &query) {
            QStringList words = LibrarySearch::words(query);
            for (QString &word : words)
                word = LibrarySearch::fold(word);
            return LibrarySearch::matches(text, words);
        };
        QVERIFY(finds(QStringLiteral("resume")));
        QVERIFY(finds(QStringLiteral("shot TODAY"))); // "Screenshot", "Today", in any order and case
        // The words of the date are searchable as the calendar spells them, along with the ending
        // of the file.
        QVERIFY(finds(QStringLiteral("friday december 2025 png")));
        QVERIFY(finds(QStringLiteral("with text")));
        QVERIFY(!finds(QStringLiteral("recording")));
    }

    // Folding takes ASCII apart from the rest; it folds as the whole rule does: decomposed, marks
    // dropped (a lone surrogate read as U+FFFD), case folded.
    void foldFollowsTheRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("Invoice TOTAL 12,50 [x] ~/Shot.png");
        QTest::newRow("precomposed accents") << QStringLiteral("Résumé ÅNGSTRÖM Ölpreis");
        // The mark belongs to an ASCII letter, so the seam between the ASCII part and the rest
        // falls inside one visible character.
        QTest::newRow("mark after an ascii letter") << QStringLiteral("Re\u0301sume\u0301 e\u0323\u0302!");
        QTest::newRow("marks in reverse order") << QStringLiteral("a\u0301\u0323 A\u0323\u0301");
        QTest::newRow("mark at the start") << QStringLiteral("\u0301abc");
        // The signs for kelvin, angstrom and ohm decompose to an ordinary K, an A with a ring
        // mark, and a Greek omega.
        QTest::newRow("sharp s and signs") << QStringLiteral("Straße \u212A\u212B Kelvin \u2126");
        QTest::newRow("greek and cyrillic") << QStringLiteral("ΆΈΉ ΣΟΦΙΑ ς Ёлка Й");
        QTest::newRow("hangul and kana") << QStringLiteral("한국어 ガギグ ﾊﾟ");
        // Fullwidth letters have only a compatibility decomposition, which form D does not apply,
        // so they change case but stay fullwidth.
        QTest::newRow("ligatures and fullwidth") << QStringLiteral("ﬁle ＡＢＣ ǅ");
        QTest::newRow("emoji and flags") << QStringLiteral("👍🏽 café 🇩🇪 x\u20DD");
        // The B keeps the two surrogates apart, so neither finds its other half and each becomes
        // U+FFFD.
        QTest::newRow("lone surrogates") << (QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("B") + QChar(0xDC4D));
        QTest::newRow("empty") << QString();
    }

    void foldFollowsTheRule()
    {
        QFETCH(QString, text);
        // The expected text is worked out step by step from the rule, one code point at a time,
        // without a short cut for ASCII.
        const QString decomposed = text.normalized(QString::NormalizationForm_D);
        QString bare;
        for (qsizetype i = 0; i < decomposed.size(); ++i) {
            const QChar c = decomposed.at(i);
            // Any surrogate starts out as U+FFFD; the real code point replaces it only when a
            // matching low half follows.
            char32_t scalar = c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode());
            qsizetype length = 1;
            if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
                scalar = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
                length = 2;
            }
            const QChar::Category category = QChar::category(scalar);
            if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
                && category != QChar::Mark_Enclosing)
                bare.append(scalar == 0xFFFD ? QString(QChar(0xFFFD)) : decomposed.mid(i, length));
            // The loop itself moves on by one, so a pair needs one step more.
            i += length - 1;
        }
        QCOMPARE(LibrarySearch::fold(text), bare.toCaseFolded());
    }

    void dayTitles_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("title");
        QTest::newRow("today, early") << QDateTime(QDate(2025, 12, 12), QTime(0, 0), berlin) << "Today";
        // Only 15 hours and 46 minutes before the present moment, but calendar days count, not
        // hours.
        QTest::newRow("yesterday, late") << QDateTime(QDate(2025, 12, 11), QTime(23, 59), berlin) << "Yesterday";
        QTest::newRow("two days") << QDateTime(QDate(2025, 12, 10), QTime(9, 0), berlin) << "Wednesday";
        QTest::newRow("six days") << QDateTime(QDate(2025, 12, 6), QTime(9, 0), berlin) << "Saturday";
        // Seven days back is a Friday again, the same weekday as today, so weekday names stop at
        // six days and the date takes over.
        QTest::newRow("a week") << QDateTime(QDate(2025, 12, 5), QTime(9, 0), berlin) << "December 5";
        QTest::newRow("earlier year") << QDateTime(QDate(2024, 12, 3), QTime(9, 0), berlin) << "December 3, 2024";
        // A coming day gets its date and no weekday name.
        QTest::newRow("future") << QDateTime(QDate(2025, 12, 20), QTime(9, 0), berlin) << "December 20";
        // 23:30 UTC on the 11th is already the 12th in Berlin.
        QTest::newRow("zone decides the day") << QDateTime(QDate(2025, 12, 11), QTime(23, 30), Qt::UTC) << "Today";
    }

    void dayTitles()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, title);
        QCOMPARE(LibraryCalendar(berlin, english).dayTitle(date, friday), title);
    }

    void sectionsGroupByDayNewestFirst()
    {
        const LibraryCalendar calendar(berlin, english);
        const LibraryItem a = item(LibraryMediaKind::image, std::nullopt, friday);
        const LibraryItem b = item(LibraryMediaKind::image, std::nullopt, friday.addSecs(-3600));
        const LibraryItem c
            = item(LibraryMediaKind::movie, std::nullopt, QDateTime(QDate(2024, 5, 1), QTime(8, 0), berlin));
        // Items keep their given order within a day, whatever it is.
        const QList<LibrarySection> sections = calendar.sections({ b, c, a }, friday);
        // The two items of Friday fall into one section although the item of 2024 stands between
        // them in the list.
        QCOMPARE(sections.size(), 2);
        // A section is identified by the midnight that starts its day in the calendar's own zone.
        QCOMPARE(sections.at(0).id, QDateTime(QDate(2025, 12, 12), QTime(0, 0), berlin));
        QCOMPARE(sections.at(0).title, QStringLiteral("Today"));
        QCOMPARE(sections.at(0).meta, QStringLiteral("Friday, December 12 \u00B7 2 captures"));
        QCOMPARE(sections.at(0).items, (QList<LibraryItem> { b, a }));
        QCOMPARE(sections.at(1).title, QStringLiteral("May 1, 2024"));
        // The year appears only for a day outside the present year, and a single item is "1
        // capture".
        QCOMPARE(sections.at(1).meta, QStringLiteral("Wednesday, May 1, 2024 \u00B7 1 capture"));
        // In the library's own order, days newest first, the same sections, each day a run of the list.
        const QList<LibrarySection> inOrder = calendar.sections({ b, a, c }, friday);
        QCOMPARE(inOrder.size(), 2);
        QCOMPARE(inOrder.at(0).items, (QList<LibraryItem> { b, a }));
        QCOMPARE(inOrder.at(0).meta, sections.at(0).meta);
        QCOMPARE(inOrder.at(1).items, QList<LibraryItem> { c });
        QCOMPARE(inOrder.at(1).id, QDateTime(QDate(2024, 5, 1), QTime(0, 0), berlin));
    }

    void whenAndSpan()
    {
        const LibraryCalendar calendar(berlin, english);
        const QString at = calendar.when(friday, friday);
        // Only the beginning is compared, because what follows the minutes is up to the locale's
        // data.
        QVERIFY2(at.startsWith(QStringLiteral("Today at 3:45")), qPrintable(at));
        QCOMPARE(calendar.span({}, friday), QString());
        QCOMPARE(calendar.span({ friday }, friday), at);
        // Twenty seconds apart is still the same minute, so the span shrinks to a single time.
        QCOMPARE(calendar.span({ friday.addSecs(20), friday }, friday), at);
        // The dates come in newest first, but the text runs from the older to the newer: 3:45 and
        // 25 minutes give 4:10.
        const QString sameDay = calendar.span({ friday.addSecs(25 * 60), friday }, friday);
        QVERIFY2(sameDay.startsWith(QStringLiteral("Today, 3:45")) && sameDay.contains(QStringLiteral(" to 4:10")),
            qPrintable(sameDay));
        QCOMPARE(calendar.span({ friday, friday.addDays(-4) }, friday), QStringLiteral("Monday to Today"));
    }

    void formats_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("five") << 5.0 << "0:05";
        QTest::newRow("rounds up") << 59.5 << "1:00";
        // Rounding comes before the split into parts: 3599.6 becomes 3600 and carries through to a
        // full hour instead of showing 59:60.
        QTest::newRow("to an hour") << 3599.6 << "1:00:00";
        QTest::newRow("hours") << 3723.0 << "1:02:03";
        QTest::newRow("negative") << -3.0 << "0:00";
        QTest::newRow("not a number") << std::nan("") << "0:00";
    }

    void formats()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(LibraryFormat::duration(seconds), text);
        // Sizes are cut and not rounded, so 1920.9 gives 1920.
        QCOMPARE(LibraryFormat::pixels(QSizeF(1920.9, 1080.2)), QStringLiteral("1920 \u00D7 1080"));
    }
};

QTEST_GUILESS_MAIN(LibraryCalendarTest)
#include "tst_librarycalendar.moc"
