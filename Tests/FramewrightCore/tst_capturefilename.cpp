/*
 * Checks how a capture gets its file name. Raw text is cleaned into a stem or a title, an
 * automatic title is chosen from the window title, recognized texts or application name, and
 * dated() joins it to a timestamp or falls back to the program name. The origin stored beside the
 * stem records which way was taken, and withoutAutomaticTitle() uses it to decide whether to
 * replace the title. fileName() cleans the stem once more and adds the extension. Lengths are
 * limited both in visible characters and in UTF-8 bytes, which the grapheme test at the end
 * supports.
 */
#include "FramewrightCore/Naming/CaptureFileName.h"
#include "FramewrightCore/Text/UnicodeText.h"

#include <QTest>

using Origin = CaptureFileName::Origin;

namespace {

// Builds the long inputs for the length limits. The piece may be several UTF-16 units long, as an
// emoji is, so it is appended whole; zero times gives an empty string.
QString repeated(const QString &piece, int times)
{
    QString result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

// 5 November 2024, 14:03:09 in UTC+1 (a fixed zone, so the test does not depend on the machine).
const QTimeZone plusOne(3600);
// Stored as 13:03:09 UTC, so a stamp that ignored the zone would be an hour off. The 750
// milliseconds show that seconds are cut and not rounded up to 10.
const QDateTime moment(QDate(2024, 11, 5), QTime(13, 3, 9, 750), Qt::UTC);

} // namespace

class CaptureFileNameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanedStem_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected"); // null: none
        // A forbidden character turns into a blank instead of vanishing, which keeps the words
        // apart. Runs of blanks then shrink to one, so the nine forbidden characters of the next
        // row also leave "a b".
        QTest::newRow("forbidden characters") << "a/b:c" << 160 << "a b c";
        QTest::newRow("every forbidden character") << "a/\\:*?\"<>|b" << 160 << "a b";
        QTest::newRow("trailing full stop") << "Report." << 160 << "Report";
        // Full stops and blanks are trimmed from the ends together. Nothing is left here, and that
        // gives no stem rather than an empty one.
        QTest::newRow("dots and blanks only") << " . .. " << 160 << QString();
        QTest::newRow("empty") << "" << 160 << QString();
        QTest::newRow("tab and line break") << "one\ttwo\n\nthree" << 160 << "one two three";
        QTest::newRow("control character") << "a\u0007b" << 160 << "a b";
        // U+202E reverses the display order of the text after it, so a name could show a different
        // ending from the one it has. It is replaced by a blank like a control character.
        QTest::newRow("bidirectional override") << "abc\u202Egnp.exe" << 160 << "abc gnp.exe";
        QTest::newRow("no-break and ideographic space") << QString::fromUtf8("a\u00A0b\u3000c") << 160 << "a b c";
        QTest::newRow("limit of characters")
            << repeated(QStringLiteral("x"), 100) << 60 << repeated(QStringLiteral("x"), 60);
        // The first 7 characters are "abcd. .", which ends in dots and blanks that were inside the
        // text before. Trimming therefore has to happen after the cut as well.
        QTest::newRow("dots the cut leaves are trimmed") << "abcd. . xyz" << 7 << "abcd";
        // Each letter is an e followed by a combining accent, two code points but one visible
        // character. The limit of 3 keeps three whole pairs and never parts a letter from its
        // accent.
        QTest::newRow("accented letters count once")
            << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301") << 3 << QString::fromUtf8("e\u0301e\u0301e\u0301");
        // A flag is a pair of regional indicators. Four of them make two flags, and the limit of 1
        // keeps the first pair.
        QTest::newRow("flags count once") << QString::fromUtf8("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA") << 1
                                          << QString::fromUtf8("\U0001F1EB\U0001F1F7");
        // 100 emoji are within the limit of 160 characters, but at 4 bytes each they take 400
        // bytes. The byte limit of 200 cuts them to 50.
        QTest::newRow("200 bytes of four-byte emoji")
            << repeated(QString::fromUtf8("\U0001F600"), 100) << 160 << repeated(QString::fromUtf8("\U0001F600"), 50);
        QTest::newRow("zero limit") << "abc" << 0 << QString();
    }

    void cleanedStem()
    {
        QFETCH(QString, input);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        const auto stem = CaptureFileName::cleanedStem(input, limit);
        QCOMPARE(stem, expected.isNull() ? std::nullopt : std::optional<QString>(expected));
        // The byte limit holds for each row, whatever character limit was passed in.
        if (stem)
            QVERIFY(stem->toUtf8().size() <= 200);
    }

    void cleanedTitle_data()
    {
        QTest::addColumn<QString>("input"); // null: none
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << QString();
        // Generic words are rejected as titles without regard to case. Only the whole text is
        // compared: "home page" passes, although "Home" alone is refused in automaticTitle().
        QTest::newRow("Untitled") << "Untitled" << QString();
        QTest::newRow("New Tab") << "New Tab" << QString();
        QTest::newRow("HELP") << "HELP" << QString();
        QTest::newRow("product name") << "LumaTrope" << QString();
        // The program name is recognized even when blanks split it, here two of them.
        QTest::newRow("product name in words") << "Luma  Trope" << QString();
        QTest::newRow("whole-text test") << "home page"
                                         << "home page";
        // A title needs at least three letters. "a1 b2 c3" has exactly three, spread among digits,
        // while "12345" has none.
        QTest::newRow("two letters") << "ab" << QString();
        QTest::newRow("digits") << "12345" << QString();
        QTest::newRow("three letters among digits") << "a1 b2 c3"
                                                    << "a1 b2 c3";
        // The e and its accent make two, still below three.
        QTest::newRow("combining marks count as letters") << QString::fromUtf8("e\u0301") << QString();
        // A title is held to 8 words, 60 characters and 150 bytes, tighter than a stem. That
        // leaves room for the timestamp added later.
        QTest::newRow("ten words") << "one two three four five six seven eight nine ten"
                                   << "one two three four five six seven eight";
        QTest::newRow("60 characters") << repeated(QStringLiteral("abcdefghij"), 8)
                                       << repeated(QStringLiteral("abcdefghij"), 6);
        // The character takes 3 bytes in UTF-8, so 50 of them fill the 150 bytes before the limit
        // of 60 characters is reached.
        QTest::newRow("150 bytes") << repeated(QString::fromUtf8("\u6F22"), 60)
                                   << repeated(QString::fromUtf8("\u6F22"), 50);
        QTest::newRow("cleaned first") << "  Quarterly: report.  "
                                       << "Quarterly report";
    }

    void cleanedTitle()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto title = CaptureFileName::cleanedTitle(input.isNull() ? std::nullopt : std::optional<QString>(input));
        QCOMPARE(title, expected.isNull() ? std::nullopt : std::optional<QString>(expected));
    }

    void windowTitle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title"); // null: the app has no window title
        QTest::addColumn<QString>("expected");
        // The application name is removed only from the end of the title and only together with a
        // separator. The rest then goes through the same tests as any other title.
        QTest::newRow("hyphen") << "Safari"
                                << "Docs - Safari"
                                << "Docs";
        QTest::newRow("bar") << "Safari"
                             << "Docs | Safari"
                             << "Docs";
        QTest::newRow("middle dot") << "Safari"
                                    << "Docs \u00B7 Safari"
                                    << "Docs";
        QTest::newRow("em dash") << "Safari"
                                 << "Docs\u2014Safari"
                                 << "Docs";
        QTest::newRow("en dash") << "Safari"
                                 << "Docs\u2013Safari"
                                 << "Docs";
        // The dash is expected directly before the name. Here a blank stands between them, so the
        // ending does not match and the title stays whole.
        QTest::newRow("spaced em dash stays") << "Safari"
                                              << "Docs \u2014 Safari"
                                              << "Docs \u2014 Safari";
        // The hyphen is tried before the bar. Removing " - Mail" leaves "Notes | Mail", whose new
        // ending the bar then removes.
        QTest::newRow("each separator once, in order") << "Mail"
                                                       << "Notes | Mail - Mail"
                                                       << "Notes";
        // When the hyphen is tried, the text still ends in " | Mail". The bar removes that ending,
        // but the hyphen's turn is over, so " - Mail" stays.
        QTest::newRow("order matters") << "Mail"
                                       << "Notes - Mail | Mail"
                                       << "Notes - Mail";
        QTest::newRow("name elsewhere stays") << "Safari"
                                              << "Safari - Docs"
                                              << "Safari - Docs";
        // The CaptureApp constructor already drops a title equal to the name, so there is nothing
        // left to strip.
        QTest::newRow("only the name") << "Safari"
                                       << "Safari" << QString();
        QTest::newRow("no title") << "Safari" << QString() << QString();
        // Stripping leaves "New Tab", a generic title, so the check has to come after the removal.
        QTest::newRow("rejected after removal") << "Safari"
                                                << "New Tab - Safari" << QString();
    }

    void windowTitle()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const CaptureApp app(name, std::nullopt, title.isNull() ? std::nullopt : std::optional<QString>(title));
        QCOMPARE(
            CaptureFileName::windowTitle(app), expected.isNull() ? std::nullopt : std::optional<QString>(expected));
    }

    void automaticTitle()
    {
        // "Untitled" is refused as a window title, which moves the choice on to the texts. They
        // are tried in order and the first acceptable one wins.
        const CaptureApp untitled(QStringLiteral("Pages"), std::nullopt, QStringLiteral("Untitled"));
        QCOMPARE(
            CaptureFileName::automaticTitle(untitled, { QStringLiteral("Home"), QStringLiteral("Quarterly report") }),
            QStringLiteral("Quarterly report"));
        // Neither text is acceptable: one is generic, the other has no letters. The application
        // name is the last resort.
        QCOMPARE(CaptureFileName::automaticTitle(untitled, { QStringLiteral("Home"), QStringLiteral("42") }),
            QStringLiteral("Pages"));
        const CaptureApp titled(QStringLiteral("Pages"), std::nullopt, QStringLiteral("Budget - Pages"));
        // An acceptable window title comes before the texts, even when a text would do as well.
        QCOMPARE(
            CaptureFileName::automaticTitle(titled, { QStringLiteral("Quarterly report") }), QStringLiteral("Budget"));
        // The application name has to pass the title tests too: "Qt" has two letters and "Help" is
        // generic, so both leave no title at all.
        QCOMPARE(CaptureFileName::automaticTitle(CaptureApp(QStringLiteral("Qt")), {}), std::nullopt);
        QCOMPARE(CaptureFileName::automaticTitle(CaptureApp(QStringLiteral("Help")), {}), std::nullopt);
        QCOMPARE(CaptureFileName::automaticTitle(std::nullopt, { QStringLiteral("ab"), QStringLiteral("Slides") }),
            QStringLiteral("Slides"));
        QCOMPARE(CaptureFileName::automaticTitle(std::nullopt, {}), std::nullopt);
    }

    void datedNames_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("title"); // null: none
        QTest::addColumn<QString>("stem");
        QTest::addColumn<Origin>("origin");
        QTest::newRow("no title") << moment << QString() << "Lumatrope 2024-11-05 at 14.03.09" << Origin::date;
        // dated() checks the title itself. A refused title gives the same stem and origin as no
        // title.
        QTest::newRow("rejected title") << moment << "Untitled"
                                        << "Lumatrope 2024-11-05 at 14.03.09" << Origin::date;
        QTest::newRow("title") << moment << "Quarterly: report"
                               << "Quarterly report 2024-11-05 at 14.03.09" << Origin::automatic;
        // 23:30 UTC is 00:30 of the next day one hour further east, so day, month and year all
        // change. The date must be taken after the conversion to the zone.
        QTest::newRow("zone moves the day") << QDateTime(QDate(2024, 12, 31), QTime(23, 30, 0), Qt::UTC) << QString()
                                            << "Lumatrope 2025-01-01 at 00.30.00" << Origin::date;
        // The year is padded to four digits and the other parts to two, so that names keep one
        // length and sort by time.
        QTest::newRow("single digits padded") << QDateTime(QDate(987, 1, 2), QTime(2, 3, 4), Qt::UTC) << QString()
                                              << "Lumatrope 0987-01-02 at 03.03.04" << Origin::date;
    }

    void datedNames()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, title);
        QFETCH(QString, stem);
        QFETCH(Origin, origin);
        // The length is 10 for the date, 4 for " at " and 8 for the time, in every row. A constant
        // length allows the stamp to be split off the end of a stem.
        QCOMPARE(CaptureFileName::timestamp(at, plusOne).size(), 22);
        const auto name
            = CaptureFileName::dated(at, title.isNull() ? std::nullopt : std::optional<QString>(title), plusOne);
        QCOMPARE(name.stem, stem);
        QCOMPARE(name.origin, origin);
    }

    void timestampIgnoresTheLocale()
    {
        const QLocale saved;
        // This locale writes numbers with Arabic-Indic digits by default, so a stamp formatted
        // through the default locale would differ from the expected one.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString stamp = CaptureFileName::timestamp(moment, plusOne);
        // The default locale is shared by the whole process. It is restored before the comparison
        // because a failing QCOMPARE leaves the function at once and would pass the Arabic locale
        // on to later tests.
        QLocale::setDefault(saved);
        QCOMPARE(stamp, QStringLiteral("2024-11-05 at 14.03.09"));
    }

    void withoutAutomaticTitle_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<Origin>("origin");
        QTest::addColumn<QString>("expectedStem");
        QTest::addColumn<Origin>("expectedOrigin");
        // The 22 characters of the timestamp are kept and the title before them is replaced by the
        // program name. The origin becomes date, so a second call would change nothing.
        QTest::newRow("automatic") << "Quarterly report 2024-11-05 at 14.03.09" << Origin::automatic
                                   << "Lumatrope 2024-11-05 at 14.03.09" << Origin::date;
        QTest::newRow("date unchanged") << "Lumatrope 2024-11-05 at 14.03.09" << Origin::date
                                        << "Lumatrope 2024-11-05 at 14.03.09" << Origin::date;
        // A name with manual origin is left alone.
        QTest::newRow("manual unchanged") << "My shot" << Origin::manual << "My shot" << Origin::manual;
        // A stem shorter than a timestamp is kept whole behind the program name, so the cut must
        // not assume that 22 characters are there.
        QTest::newRow("short automatic stem") << "odd" << Origin::automatic << "Lumatrope odd" << Origin::date;
    }

    void withoutAutomaticTitle()
    {
        QFETCH(QString, stem);
        QFETCH(Origin, origin);
        QFETCH(QString, expectedStem);
        QFETCH(Origin, expectedOrigin);
        QCOMPARE(CaptureFileName(stem, origin).withoutAutomaticTitle(), CaptureFileName(expectedStem, expectedOrigin));
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper-case extension") << "Shot"
                                              << "PNG"
                                              << "Shot.png";
        // Characters other than ASCII letters and digits are dropped from the extension, so no
        // second dot survives. If nothing remains, "dat" is used.
        QTest::newRow("dotted extension") << "Shot"
                                          << "tar.gz"
                                          << "Shot.targz";
        QTest::newRow("empty extension") << "Shot"
                                         << ""
                                         << "Shot.dat";
        QTest::newRow("no ASCII letters or digits") << "Shot"
                                                    << "\u00E9.-"
                                                    << "Shot.dat";
        // A file needs a name even if cleaning leaves nothing, so the program name steps in.
        QTest::newRow("stem cleans to nothing") << " ./. "
                                                << "gif"
                                                << "Lumatrope.gif";
        QTest::newRow("stem cleaned") << "a/b"
                                      << "mov"
                                      << "a b.mov";
        // 50 characters of 3 bytes plus 23 bytes for the blank and the stamp make 173, under the
        // 200 allowed for a stem. A title at its own byte limit therefore never costs the stamp
        // its end.
        QTest::newRow("long title keeps its timestamp")
            << repeated(QString::fromUtf8("\u6F22"), 50) + QStringLiteral(" 2024-11-05 at 14.03.09") << "png"
            << repeated(QString::fromUtf8("\u6F22"), 50) + QStringLiteral(" 2024-11-05 at 14.03.09.png");
    }

    void fileName()
    {
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(CaptureFileName(stem, Origin::manual).fileName(extension), expected);
    }

    void originRawValues()
    {
        QCOMPARE(CaptureFileName::originRawValue(Origin::date), QStringLiteral("date"));
        QCOMPARE(CaptureFileName::originRawValue(Origin::automatic), QStringLiteral("automatic"));
        QCOMPARE(CaptureFileName::originRawValue(Origin::manual), QStringLiteral("manual"));
        // Reading is exact: another case or an empty string gives no value instead of a default.
        // The spellings must stay as they are for values written earlier to be read back.
        QCOMPARE(CaptureFileName::originFromRawValue(u"manual"), Origin::manual);
        QCOMPARE(CaptureFileName::originFromRawValue(u"Manual"), std::nullopt);
        QCOMPARE(CaptureFileName::originFromRawValue(u""), std::nullopt);
        QCOMPARE(QString(CaptureFileName::automaticTitlesKey), QStringLiteral("nameCapturesByContent"));
    }

    void graphemes()
    {
        // Three emoji held together by zero-width joiners show as one picture: 8 UTF-16 units that
        // have to count as one character.
        const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        const QString text = QStringLiteral("a") + family + QString::fromUtf8("e\u0301\r\n");
        // The four characters are the a, the family, the accented e and the line ending. CR and LF
        // form one grapheme, so they are counted and cut together.
        QCOMPARE(UnicodeText::characterCount(text), 4);
        QCOMPARE(UnicodeText::firstCharacters(text, 2), QStringLiteral("a") + family);
        QCOMPARE(UnicodeText::lastCharacters(text, 2), QString::fromUtf8("e\u0301\r\n"));
        QCOMPARE(UnicodeText::firstCharacter(family).toString(), family);
        QCOMPARE(UnicodeText::lastCharacter(text).toString(), QStringLiteral("\r\n"));
        QCOMPARE(UnicodeText::characterCount(u""), 0);
        QVERIFY(UnicodeText::lastCharacter(u"").isEmpty());
    }
};

QTEST_GUILESS_MAIN(CaptureFileNameTest)
#include "tst_capturefilename.moc"
