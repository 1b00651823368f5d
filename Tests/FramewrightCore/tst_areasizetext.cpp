#include "FramewrightCore/Recording/AreaSizeText.h"

#include <QTest>

// The record bar's size fields: what typed text commits, what the arrow keys give, and how a size shows.
class AreaSizeTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("shown");
        QTest::addColumn<qint64>("committed"); // -1: nothing
        QTest::newRow("plain") << "640" << 400.0 << qint64(640);
        QTest::newRow("grouped") << "1,280" << 400.0 << qint64(1280);
        QTest::newRow("with the unit") << "800 px" << 400.0 << qint64(800);
        QTest::newRow("with the old unit") << "800 pt" << 400.0 << qint64(800);
        QTest::newRow("spaces round it") << "  512 " << 400.0 << qint64(512);
        // A decimal point no longer multiplies the number: 12.7 is about 13, not 127.
        QTest::newRow("decimal rounds up") << "12.7" << 400.0 << qint64(13);
        QTest::newRow("half away from zero") << "12.5" << 400.0 << qint64(13);
        QTest::newRow("below half") << "12.49" << 400.0 << qint64(12);
        // A minus sign is no longer dropped: a negative size commits nothing.
        QTest::newRow("negative") << "-5" << 400.0 << qint64(-1);
        QTest::newRow("negative fraction") << "-0.4" << 400.0 << qint64(-1);
        QTest::newRow("zero") << "0" << 400.0 << qint64(0);
        QTest::newRow("empty") << "" << 400.0 << qint64(-1);
        QTest::newRow("letters") << "wide" << 400.0 << qint64(-1);
        QTest::newRow("too large") << "99999999999999999999" << 400.0 << qint64(-1);
        QTest::newRow("the size shown") << "400" << 399.6 << qint64(-1);
    }

    void commits()
    {
        QFETCH(QString, text);
        QFETCH(double, shown);
        QFETCH(qint64, committed);
        const std::optional<qint64> value = AreaSizeText::commitValue(text, shown, QLocale::c());
        QCOMPARE(value.value_or(-1), committed);
    }

    void localeDecimalComma()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(AreaSizeText::parse(QStringLiteral("12,7"), german).value_or(-1), qint64(13));
        QCOMPARE(AreaSizeText::parse(QStringLiteral("1.280"), german).value_or(-1), qint64(1280));
        // Plain digits read in any locale.
        QCOMPARE(AreaSizeText::parse(QStringLiteral("640"), german).value_or(-1), qint64(640));
    }

    void steps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("shown");
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<qint64>("result");
        QTest::newRow("up") << "100" << 100.0 << qint64(1) << qint64(101);
        QTest::newRow("shift up") << "100" << 100.0 << qint64(10) << qint64(110);
        QTest::newRow("down at one stays") << "1" << 1.0 << qint64(-1) << qint64(1);
        QTest::newRow("shift down from five") << "5" << 5.0 << qint64(-10) << qint64(1);
        QTest::newRow("from the typed text") << "300" << 100.0 << qint64(1) << qint64(301);
        QTest::newRow("empty steps from the shown size") << "" << 250.0 << qint64(1) << qint64(251);
        QTest::newRow("negative text steps from the shown size") << "-20" << 250.0 << qint64(-1) << qint64(249);
    }

    void steps()
    {
        QFETCH(QString, text);
        QFETCH(double, shown);
        QFETCH(qint64, delta);
        QFETCH(qint64, result);
        QCOMPARE(AreaSizeText::step(text, shown, delta, QLocale::c()), result);
    }

    void display_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("half up") << 799.5 << "800";
        QTest::newRow("small half") << 0.5 << "1";
        QTest::newRow("whole") << 1280.0 << "1280";
        QTest::newRow("no grouping") << 12345.0 << "12345";
    }

    void display()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(AreaSizeText::display(value), shown);
    }
};

QTEST_GUILESS_MAIN(AreaSizeTextTest)
#include "tst_areasizetext.moc"
