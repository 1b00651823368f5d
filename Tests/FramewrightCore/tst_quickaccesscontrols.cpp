#include "FramewrightCore/Layout/QuickAccessControls.h"

#include <QTest>

namespace {

const QList<QuickAccessSize> sizes { QuickAccessSize::smallest, QuickAccessSize::small, QuickAccessSize::medium,
    QuickAccessSize::large, QuickAccessSize::largest };

} // namespace

class QuickAccessControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every card size leaves room for its controls: the pill between the top and the bottom corner
    // buttons, the search field between the bottom two, and a recording's caption only where its
    // 120 points fit. Where the controls stand on a laid-out card is checked with the card itself.
    void everySizeLeavesRoomForItsControls()
    {
        for (QuickAccessSize size : sizes) {
            const QuickAccessControls c(size);
            QVERIFY((c.cardHeight - c.pillHeight) / 2 > c.inset + c.corner);
            QVERIFY(c.bottomRoom() > 0);
            QCOMPARE(c.bottomRoom() + 2 * (c.inset + c.corner + c.spacing), c.cardWidth);
            QVERIFY(c.searchHeight() > c.corner);
            QVERIFY(c.searchHeight() < c.cardHeight - 2 * c.inset);
            if (c.showsCaption())
                QVERIFY(c.bottomRoom() >= 120);
            else
                QVERIFY(c.bottomRoom() < 120);
        }
    }

    // A larger card has larger round buttons, a larger search field and more room between its bottom
    // buttons; its search text is never smaller, and a caption once shown stays shown.
    void controlsGrowWithTheCard()
    {
        for (qsizetype i = 1; i < sizes.size(); ++i) {
            const QuickAccessControls smaller(sizes.at(i - 1));
            const QuickAccessControls larger(sizes.at(i));
            QVERIFY(larger.cardWidth > smaller.cardWidth);
            QVERIFY(larger.cardHeight > smaller.cardHeight);
            QVERIFY(larger.corner > smaller.corner);
            QVERIFY(larger.searchHeight() > smaller.searchHeight());
            QVERIFY(larger.bottomRoom() > smaller.bottomRoom());
            QVERIFY(larger.searchFont() >= smaller.searchFont());
            QVERIFY(larger.showsCaption() || !smaller.showsCaption());
        }
    }

    // The measures that are only painted, never laid out, the same at every size: 10-point corner
    // symbols and the 13-point hairline between Copy and Save.
    void paintedMeasures()
    {
        for (QuickAccessSize size : sizes) {
            const QuickAccessControls c(size);
            QCOMPARE(c.symbol, 10.0);
            QCOMPARE(c.dividerHeight, 13.0);
        }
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
