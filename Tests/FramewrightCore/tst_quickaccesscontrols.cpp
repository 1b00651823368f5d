#include "FramewrightCore/Layout/QuickAccessControls.h"

#include <QTest>

class QuickAccessControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void measures_data()
    {
        QTest::addColumn<QuickAccessSize>("size");
        QTest::addColumn<double>("corner");
        QTest::addColumn<double>("cardWidth");
        QTest::addColumn<double>("cardHeight");
        QTest::addColumn<double>("searchHeight");
        QTest::addColumn<double>("searchFont");
        QTest::addColumn<double>("bottomRoom");
        QTest::addColumn<bool>("showsCaption");
        QTest::addColumn<double>("roomAroundPills");
        QTest::newRow("smallest") << QuickAccessSize::smallest << 18.0 << 140.0 << 100.0 << 20.0 << 11.0 << 80.0
                                  << false << 12.5;
        QTest::newRow("small") << QuickAccessSize::small << 20.0 << 168.0 << 120.0 << 22.0 << 11.0 << 104.0 << false
                               << 20.5;
        QTest::newRow("medium") << QuickAccessSize::medium << 22.0 << 210.0 << 150.0 << 24.0 << 12.0 << 142.0 << true
                                << 33.5;
        QTest::newRow("large") << QuickAccessSize::large << 24.0 << 250.0 << 179.0 << 26.0 << 12.0 << 178.0 << true
                               << 46.0;
        QTest::newRow("largest") << QuickAccessSize::largest << 26.0 << 350.0 << 250.0 << 28.0 << 12.0 << 274.0 << true
                                 << 79.5;
    }

    void measures()
    {
        QFETCH(QuickAccessSize, size);
        const QuickAccessControls controls(size);
        QTEST(controls.corner, "corner");
        QTEST(controls.cardWidth, "cardWidth");
        QTEST(controls.cardHeight, "cardHeight");
        QTEST(controls.searchHeight(), "searchHeight");
        QTEST(controls.searchFont(), "searchFont");
        QTEST(controls.bottomRoom(), "bottomRoom");
        QTEST(controls.showsCaption(), "showsCaption");
        QTEST(controls.roomAroundPills(), "roomAroundPills");
        // The measures that do not depend on the size.
        QCOMPARE(controls.symbol, 10.0);
        QCOMPARE(controls.inset, 6.0);
        QCOMPARE(controls.pillHeight, 27.0);
        QCOMPARE(controls.pillFont, 12.0);
        QCOMPARE(controls.pillPadding, 9.0);
        QCOMPARE(controls.dividerHeight, 13.0);
        QCOMPARE(controls.spacing, 6.0);
        QCOMPARE(controls.captionFont, 11.0);
        QCOMPARE(controls.captionHeight, 20.0);
    }

    void equality()
    {
        // The medium card's measures written out, starting from another size so that every field is set here.
        QuickAccessControls medium(QuickAccessSize::largest);
        medium.corner = 22;
        medium.symbol = 10;
        medium.inset = 6;
        medium.pillHeight = 27;
        medium.pillFont = 12;
        medium.pillPadding = 9;
        medium.dividerHeight = 13;
        medium.spacing = 6;
        medium.captionFont = 11;
        medium.captionHeight = 20;
        medium.cardWidth = 210;
        medium.cardHeight = 150;
        QCOMPARE(QuickAccessControls(QuickAccessSize::medium), medium);

        medium.cardHeight = 151;
        QVERIFY(!(QuickAccessControls(QuickAccessSize::medium) == medium));
        QVERIFY(!(QuickAccessControls(QuickAccessSize::medium) == QuickAccessControls(QuickAccessSize::large)));
    }
};

QTEST_GUILESS_MAIN(QuickAccessControlsTest)
#include "tst_quickaccesscontrols.moc"
