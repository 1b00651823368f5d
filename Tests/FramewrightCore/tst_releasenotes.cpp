/*
 * Checks how release notes are decoded, dated, ordered and chosen for display, and when a finished
 * update may install itself quietly. A slot with a matching `_data` slot runs once per table row;
 * its QFETCH calls read the row by column name, so names and types must agree in both places. The
 * version order tested first carries over to the WhatsNew tests, whose expected lists assume
 * numeric comparison with equal versions such as 1.3 and 1.3.0. Notes for those tests come from
 * release(), and the slots share no state, so they can run singly.
 */
#include "FramewrightCore/ReleaseNotes/AppVersion.h"
#include "FramewrightCore/ReleaseNotes/QuietUpdateInstall.h"
#include "FramewrightCore/ReleaseNotes/ReleaseNotes.h"
#include "FramewrightCore/ReleaseNotes/WhatsNew.h"

#include <QJsonArray>
#include <QTest>

namespace {

// An empty feature or fix leaves its list empty, which is how a test gets a release with nothing
// to show. The date is a fixed filler; tests that care about it overwrite it afterwards.
ReleaseNotes release(const QString &version, const QString &feature = QString(), const QString &fix = QString())
{
    // Aggregate initialisation follows the member order of ReleaseNotes. Version and date are both
    // strings, so swapping those two members would still compile and quietly mix them up here.
    ReleaseNotes notes { version, QStringLiteral("2025-01-01"), {}, {} };
    if (!feature.isEmpty())
        notes.newFeatures.append({ feature, feature + QStringLiteral(" in detail"), std::nullopt });
    if (!fix.isEmpty())
        notes.fixed.append(fix);
    return notes;
}

// Reduces notes to their versions in the order given, so one comparison covers both which releases
// were chosen and how they were sorted.
QStringList versionsOf(const QList<ReleaseNotes> &notes)
{
    QStringList versions;
    for (const ReleaseNotes &release : notes)
        versions.append(release.version);
    return versions;
}

} // namespace

// Qt Test finds the private slots through the meta-object, which is why the class needs Q_OBJECT
// and why the .moc file is included after it: the class is defined in a .cpp file.
class ReleaseNotesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows treat a version as numbers separated by dots and compared from the left, with 0
    // standing in for a missing part: 1.2 becomes 1, 2, 0 beside 1.2.0 and is equal to it.
    void versionComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected"); // -1 older, 0 same, 1 newer
        QTest::newRow("trailing zero") << QStringLiteral("1.2") << QStringLiteral("1.2.0") << 0;
        QTest::newRow("numbers, not text") << QStringLiteral("1.10") << QStringLiteral("1.9") << 1;
        // Dropping the empty piece leaves 1, 2. Counting it as 0 would give 1, 0, 2, which is
        // older than 1.2.
        QTest::newRow("empty piece dropped") << QStringLiteral("1..2") << QStringLiteral("1.2") << 0;
        QTest::newRow("word counts as 0") << QStringLiteral("1.2.beta") << QStringLiteral("1.2.0") << 0;
        QTest::newRow("empty is 0") << QString() << QStringLiteral("0") << 0;
        QTest::newRow("beta older than 1") << QStringLiteral("beta") << QStringLiteral("1") << -1;
        QTest::newRow("longer and newer") << QStringLiteral("1.2") << QStringLiteral("1.2.1") << -1;
        // With the signs read as part of the numbers this is 1, -1 against 1, 0: equal first
        // parts, then -1 below 0, hence older.
        QTest::newRow("signs") << QStringLiteral("+1.-1") << QStringLiteral("1") << -1;
        // Trimmed, this would be 2 and newer than 1. The space makes the piece count as 0, so it
        // is older.
        QTest::newRow("space makes it no number") << QStringLiteral(" 2") << QStringLiteral("1") << -1;
        // Twenty digits exceed the signed 64-bit maximum of 9223372036854775807, and the piece
        // then counts as 0 like a word does.
        QTest::newRow("beyond 64 bits counts as 0")
            << QStringLiteral("99999999999999999999") << QStringLiteral("0") << 0;
        // These two differ in the last digit alone. Converted to double both would round to the
        // same value and compare equal, so the parts have to stay integers.
        QTest::newRow("largest 64-bit number")
            << QStringLiteral("9223372036854775807") << QStringLiteral("9223372036854775806") << 1;
    }

    void versionComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const std::strong_ordering order = AppVersion::compare(a, b);
        // std::strong_ordering is folded to -1, 0 or 1 because the table holds a plain int.
        // Swapping the arguments below must negate the result, so each row also tests the opposite
        // direction.
        QCOMPARE(order < 0 ? -1 : order > 0 ? 1 : 0, expected);
        const std::strong_ordering reversed = AppVersion::compare(b, a);
        QCOMPARE(reversed < 0 ? -1 : reversed > 0 ? 1 : 0, -expected);
    }

    // version, date, new and fixed must be present with the right types, though both lists may be
    // empty. Unknown keys such as "other" are ignored.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("complete") << QByteArray(
            R"({"version":"1.4","date":"2025-03-14","new":[{"title":"T","detail":"D","picture":"p"}],"fixed":["f"],"other":1})")
                                  << true;
        QTest::newRow("empty lists") << QByteArray(R"({"version":"1.4","date":"2025-03-14","new":[],"fixed":[]})")
                                     << true;
        QTest::newRow("no fixed") << QByteArray(R"({"version":"1.4","date":"2025-03-14","new":[]})") << false;
        QTest::newRow("date a number") << QByteArray(R"({"version":"1.4","date":20250314,"new":[],"fixed":[]})")
                                       << false;
        // One malformed feature refuses the whole notes; it is not skipped to save the rest.
        QTest::newRow("feature without detail")
            << QByteArray(R"({"version":"1.4","date":"x","new":[{"title":"T"}],"fixed":[]})") << false;
        QTest::newRow("picture a number")
            << QByteArray(R"({"version":"1.4","date":"x","new":[{"title":"T","detail":"D","picture":3}],"fixed":[]})")
            << false;
        QTest::newRow("fix a number") << QByteArray(R"({"version":"1.4","date":"x","new":[],"fixed":[1]})") << false;
        QTest::newRow("an array") << QByteArray(R"([{"version":"1.4"}])") << false;
    }

    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // Looks at acceptance alone. That the decoded values are right is covered by the round
        // trip in the next test.
        QCOMPARE(ReleaseNotes::fromJson(json).has_value(), decodes);
    }

    void pictureIsOptionalBothWays()
    {
        // A missing picture and a null one both decode to no picture, unlike the number refused in
        // the table above. The date "d" passes too: decoding asks for a string, and its form
        // matters first in releaseDate().
        const auto decoded = ReleaseNotes::fromJson(QByteArray(
            R"({"version":"1.4","date":"d","new":[{"title":"T","detail":"D"},{"title":"U","detail":"E","picture":null}],"fixed":[]})"));
        QVERIFY(decoded);
        QCOMPARE(decoded->newFeatures.size(), 2);
        QCOMPARE(decoded->newFeatures[0].picture, std::nullopt);
        QCOMPARE(decoded->newFeatures[1].picture, std::nullopt);
        // Without a picture the key must be left out when encoding, not written as null.
        QVERIFY(!decoded->toJson()[QStringLiteral("new")].toArray()[0].toObject().contains(QStringLiteral("picture")));

        // Fills the optional picture and both lists, so a field lost or renamed on one side of the
        // encoding shows up as an inequality.
        ReleaseNotes notes = release(QStringLiteral("2.0"), QStringLiteral("Pins"), QStringLiteral("A fix"));
        notes.newFeatures[0].picture = QStringLiteral("pins");
        QCOMPARE(ReleaseNotes::fromJson(notes.toJson()), notes);
    }

    // The date is split at hyphens, pieces that are empty or not numeric are dropped, and exactly
    // three numbers must remain. The result is noon UTC on that day.
    void releaseDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QDateTime>("expected"); // invalid: none
        const QDateTime march14(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);
        QTest::newRow("plain") << QStringLiteral("2025-03-14") << march14;
        QTest::newRow("non-numeric piece skipped") << QStringLiteral("2025-03-14-rc") << march14;
        QTest::newRow("empty pieces dropped") << QStringLiteral("-2025--03-14-") << march14;
        QTest::newRow("two numbers") << QStringLiteral("2025-03") << QDateTime();
        // Without hyphens the text is a single piece that is no number, so nothing is left to
        // build a date from.
        QTest::newRow("slashes") << QStringLiteral("2025/03/14") << QDateTime();
        QTest::newRow("four numbers") << QStringLiteral("2025-03-14-1") << QDateTime();
        // Values beyond the calendar carry over instead of being refused: month 13 of 2025 is
        // January 2026. In the next row 2024 is a leap year with 29 days in February, so the 30th
        // becomes March 1.
        QTest::newRow("month 13 runs on")
            << QStringLiteral("2025-13-01") << QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        QTest::newRow("February 30 runs on")
            << QStringLiteral("2024-02-30") << QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    }

    void releaseDate()
    {
        QFETCH(QString, date);
        QFETCH(QDateTime, expected);
        ReleaseNotes notes = release(QStringLiteral("1.0"));
        notes.date = date;
        const auto released = notes.releaseDate();
        // An invalid QDateTime in the table stands for no date. displayDate() must then give
        // nothing as well, not a text made from a bad date.
        if (!expected.isValid()) {
            QCOMPARE(released, std::nullopt);
            QCOMPARE(notes.displayDate(QLocale(QLocale::English)), std::nullopt);
        } else {
            QVERIFY(released);
            QCOMPARE(*released, expected);
        }
    }

    // Day and month appear in the order and wording of the locale, without the year. The expected
    // texts rest on Qt's locale data.
    void displayDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("March 14");
        QTest::newRow("en_GB") << QStringLiteral("en_GB") << QStringLiteral("14 March");
        QTest::newRow("de_DE") << QStringLiteral("de_DE") << QStringLiteral("14. M\u00e4rz");
        QTest::newRow("fr_FR") << QStringLiteral("fr_FR") << QStringLiteral("14 mars");
        QTest::newRow("ja_JP") << QStringLiteral("ja_JP") << QStringLiteral("3\u670814\u65e5");
    }

    void displayDate()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Far east of UTC, the date at 12:00 UTC would already be the 15th if it were shown locally.
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", "Pacific/Kiritimati");
        ReleaseNotes notes = release(QStringLiteral("1.0"));
        notes.date = QStringLiteral("2025-03-14");
        const auto shown = notes.displayDate(QLocale(locale));
        // The zone is process-wide, so it is put back before the checks below: a failing QVERIFY
        // returns at once and would leave later tests in the wrong zone. A null value means TZ was
        // unset, which differs from set but empty.
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
        QVERIFY(shown);
        QCOMPARE(*shown, expected);
    }

    // With 1.4 as the running version, the releases wanted are those above the last seen one, up
    // to and including 1.4, newest first. Without a last seen version there is nothing to
    // announce.
    void newReleases_data()
    {
        QTest::addColumn<QString>("lastSeen"); // null: none
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("from 1.2") << QStringLiteral("1.2")
                                  << QStringList { QStringLiteral("1.4"), QStringLiteral("1.3") };
        QTest::newRow("from 1.1") << QStringLiteral(
            "1.1") << QStringList { QStringLiteral("1.4"), QStringLiteral("1.3"), QStringLiteral("1.2") };
        QTest::newRow("seen the current one") << QStringLiteral("1.4") << QStringList();
        QTest::newRow("seen a newer one") << QStringLiteral("1.5") << QStringList();
        QTest::newRow("never seen") << QString() << QStringList();
    }

    void newReleases()
    {
        QFETCH(QString, lastSeen);
        QFETCH(QStringList, expected);
        // The list is unsorted and holds 1.5, which is newer than the running version, so the
        // expected results require both sorting and an upper limit.
        const QList<ReleaseNotes> notes { release(
                                              QStringLiteral("1.3"), QStringLiteral("three"), QStringLiteral("fix 3")),
            release(QStringLiteral("1.5"), QStringLiteral("five")),
            release(QStringLiteral("1.2"), QStringLiteral("two")),
            release(QStringLiteral("1.4"), QStringLiteral("four"), QStringLiteral("fix 4")) };
        // A null string in the table becomes an empty optional here, keeping "never seen" apart
        // from a real version.
        const std::optional<QString> seen = lastSeen.isNull() ? std::nullopt : std::optional<QString>(lastSeen);
        QCOMPARE(versionsOf(WhatsNew::releases(QStringLiteral("1.4"), seen, notes)), expected);
        // True for the row starting from 1.2 alone. Features and fixes must follow the release
        // order there, 1.4 before 1.3, although the input has them the other way round.
        if (expected.size() == 2) {
            const auto features = WhatsNew::features(QStringLiteral("1.4"), seen, notes);
            QCOMPARE(features.size(), 2);
            QCOMPARE(features[0].title, QStringLiteral("four"));
            QCOMPARE(features[1].title, QStringLiteral("three"));
            QCOMPARE(WhatsNew::fixes(QStringLiteral("1.4"), seen, notes),
                (QStringList { QStringLiteral("fix 4"), QStringLiteral("fix 3") }));
        }
    }

    // 1.3 and 1.3.0 compare as equal, so the sort has to be stable: 1.4 moves to the front, and
    // "first" stays ahead of "second" as in the input.
    void equalVersionsKeepTheirOrder()
    {
        const QList<ReleaseNotes> notes { release(QStringLiteral("1.3"), QStringLiteral("first")),
            release(QStringLiteral("1.4"), QStringLiteral("a")),
            release(QStringLiteral("1.3.0"), QStringLiteral("second")) };
        const auto features = WhatsNew::features(QStringLiteral("1.4"), QStringLiteral("1.2"), notes);
        QCOMPARE(features.size(), 3);
        QCOMPARE(features[1].title, QStringLiteral("first"));
        QCOMPARE(features[2].title, QStringLiteral("second"));
    }

    void latestRelease()
    {
        const QList<ReleaseNotes> notes { release(QStringLiteral("1.3"), QStringLiteral("three")),
            release(QStringLiteral("1.5"), QStringLiteral("five")), release(QStringLiteral("1.4.1")),
            release(QStringLiteral("1.4"), QStringLiteral("four, first")),
            release(QStringLiteral("1.4.0"), QString(), QStringLiteral("four, second")) };
        // 1.4.1 matches the running version but has neither features nor fixes, so it is passed
        // over, and 1.5 is too new. Of the equal 1.4 and 1.4.0, the earlier in the list wins.
        const auto latest = WhatsNew::latestRelease(QStringLiteral("1.4.1"), notes);
        QVERIFY(latest);
        QCOMPARE(latest->newFeatures.value(0).title, QStringLiteral("four, first"));
        // Nothing in the list is as old as 1.0, so there is no result.
        QCOMPARE(WhatsNew::latestRelease(QStringLiteral("1.0"), notes), std::nullopt);
        QCOMPARE(WhatsNew::latestRelease(QStringLiteral("2.0"), notes)->version, QStringLiteral("1.5"));
    }

    // Allowed when the app is not busy, the update has been ready for at least a day, and the
    // screen is locked or the machine has been idle for at least 600 seconds.
    void quietInstall_data()
    {
        QTest::addColumn<qint64>("readyFor");
        QTest::addColumn<double>("idleSeconds");
        QTest::addColumn<bool>("screenLocked");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("allowed");
        // Typed qint64 to match the column, since Qt Test insists on the exact type of a table
        // value.
        const qint64 day = 86400;
        QTest::newRow("busy refuses") << day * 7 << 5000.0 << true << true << false;
        QTest::newRow("not ready long enough") << day - 1 << 5000.0 << true << false << false;
        QTest::newRow("a day and ten idle minutes") << day << 600.0 << false << false << true;
        QTest::newRow("a day, locked, no idleness") << day << 0.0 << true << false << true;
        // A week of waiting does not make up for the missing second of idleness while the screen
        // is unlocked.
        QTest::newRow("a week, 599 s idle, unlocked") << day * 7 << 599.0 << false << false << false;
    }

    void quietInstall()
    {
        QFETCH(qint64, readyFor);
        QFETCH(double, idleSeconds);
        QFETCH(bool, screenLocked);
        QFETCH(bool, busy);
        QFETCH(bool, allowed);
        // A fixed "now", from which the ready time is counted back, keeps the boundary rows exact
        // to the second; reading the clock twice could shift them.
        const QDateTime now(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
        QCOMPARE(QuietUpdateInstall::allows(now.addSecs(-readyFor), now, idleSeconds, screenLocked, busy,
                     QuietUpdateInstall::wait, QuietUpdateInstall::idle),
            allowed);
    }
};

QTEST_GUILESS_MAIN(ReleaseNotesTest)
#include "tst_releasenotes.moc"
