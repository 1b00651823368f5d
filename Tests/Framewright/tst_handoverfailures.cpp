/*
 * Checks the wording of the alert that HandOverFailures::text builds from a list of failures and
 * the number of files handed over. The rows compare whole texts, since headline, reasons and
 * closing line depend on both values; the large case checks only the start, the end and the number
 * of lines.
 */
#include "Framewright/Library/HandOverFailures.h"

#include <QLocale>
#include <QTest>

using Failure = HandOverFailures::Failure;

// Lets the list serve as a test data column and be fetched back by QFETCH.
Q_DECLARE_METATYPE(QList<Failure>)

// The one alert of a hand-over's failed files: a lone file reads as it always has, many are counted
// and the first few spelled out.
class HandOverFailuresTest : public QObject
{
    Q_OBJECT

private:
    // Makes failures whose reasons already name their file, numbered from 0: missing(2) gives
    // f0.png and f1.png.
    static QList<Failure> missing(int count)
    {
        QList<Failure> failures;
        for (int i = 0; i < count; ++i)
            failures.append(
                { QStringLiteral("/tmp/f%1.png").arg(i), QStringLiteral("“f%1.png” is not there any more.").arg(i) });
        return failures;
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void theAlertSaysWhatFailed_data()
    {
        QTest::addColumn<QList<Failure>>("failures");
        QTest::addColumn<int>("handed");
        QTest::addColumn<QString>("text");
        QTest::newRow("one file alone")
            << missing(1) << 1
            << QStringLiteral("Lumatrope could not add this file to the library.\n\n“f0.png” is not there any more.");
        // With no reason there is nothing to add, so the text ends after the headline, without a
        // trailing blank line.
        QTest::newRow("one alone, no reason") << QList<Failure> { { QStringLiteral("/a/b.mov"), QString() } } << 1
                                              << QStringLiteral("Lumatrope could not add this file to the library.");
        // Fewer failures than files handed over: the headline gives both numbers, 1 of 3, where a
        // complete failure says "these 2 files".
        QTest::newRow("one of three")
            << missing(1) << 3
            << QStringLiteral("Lumatrope could not add 1 of these 3 files to the library.\n\n“f0.png” is not there "
                              "any more.");
        // A reason that leaves out the file gets the file's name in front, without its folder. An
        // empty reason is replaced by a sentence of its own.
        QTest::newRow("reasons that do not name their file")
            << QList<Failure> { { QStringLiteral("/a/b.mov"), QStringLiteral("The disk is full.") },
                   { QStringLiteral("/a/c.mov"), QString() } }
            << 2
            << QStringLiteral("Lumatrope could not add these 2 files to the library.\n\n“b.mov”: The disk is "
                              "full.\n“c.mov” could not be added.");
        // One more than are spelled out: five reasons are listed and the sixth becomes "And one
        // more."
        QTest::newRow("six")
            << missing(6) << 6
            << QStringLiteral("Lumatrope could not add these 6 files to the library.\n\n“f0.png” is not there any "
                              "more.\n“f1.png” is not there any more.\n“f2.png” is not there any more.\n“f3.png” is "
                              "not there any more.\n“f4.png” is not there any more.\nAnd one more.");
    }
    void theAlertSaysWhatFailed()
    {
        QFETCH(QList<Failure>, failures);
        QFETCH(int, handed);
        QFETCH(QString, text);
        QCOMPARE(HandOverFailures::text(failures, handed), text);
    }

    void twoThousandAreOneShortAlert()
    {
        const QString text = HandOverFailures::text(missing(2000), 2000);
        // The expected numbers are formatted with the system locale, which setting the default
        // locale in initTestCase does not change.
        QVERIFY(text.startsWith(QStringLiteral("Lumatrope could not add these %1 files to the library.")
                                    .arg(QLocale::system().toString(2000))));
        // Two line breaks follow the headline and one follows each listed reason; the closing line
        // has none. With five listed that makes 7, and 2000 - 5 leaves the 1995 expected below.
        QCOMPARE(text.count(u'\n'), 2 + HandOverFailures::listed);
        QVERIFY(text.endsWith(QStringLiteral("And %1 more.").arg(QLocale::system().toString(1995))));
    }

    void nothingFailedSaysNothing() { QVERIFY(HandOverFailures::text({}, 5).isEmpty()); }
};

QTEST_GUILESS_MAIN(HandOverFailuresTest)
#include "tst_handoverfailures.moc"
