/*
 * Checks the drawing tools and their options: the list of tools with their shortcut keys, the
 * lookup of a tool by key, the choice of the next tool, and the limits of ink sizes and fade
 * delays. Raw values that match no case give an empty optional rather than some default, and the
 * tests rely on that throughout.
 */
#include "FramewrightCore/Recording/DrawingOptions.h"

#include <QTest>

Q_DECLARE_METATYPE(InkTool)

class DrawingOptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tools()
    {
        const QList<InkTool> tools = Options::allCases<InkTool>();
        QCOMPARE(tools.size(), 11);
        QString keys;
        // Joining the keys in list order checks both at once: moving a tool or changing its key
        // alters the string below.
        for (InkTool tool : tools) {
            keys += InkTools::key(tool);
            QCOMPARE(InkTools::leavesMarks(tool), tool != InkTool::move && !InkTools::followsPointer(tool));
        }
        QCOMPARE(keys, QStringLiteral("vpharotnbls"));
        QVERIFY(InkTools::followsPointer(InkTool::laser));
        QVERIFY(!InkTools::followsPointer(InkTool::move));
        // Raw values are matched with their case, unlike the shortcut keys in forKey.
        QCOMPARE(Options::fromRawValue<ClickColor>(QStringLiteral("Red")), std::nullopt);
        QCOMPARE(Options::fromRawValue<ClickColor>(QStringLiteral("red")), ClickColor::red);
    }

    void forKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<InkTool>>("tool");
        QTest::newRow("p") << "p" << std::optional(InkTool::pen);
        QTest::newRow("P") << "P" << std::optional(InkTool::pen);
        QTest::newRow("S") << "S" << std::optional(InkTool::spotlight);
        QTest::newRow("x") << "x" << std::optional<InkTool>();
        QTest::newRow("two letters") << "pa" << std::optional<InkTool>();
        QTest::newRow("empty") << "" << std::optional<InkTool>();
    }

    void forKey()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<InkTool>, tool);
        QCOMPARE(InkTools::forKey(key), tool);
    }

    // When the first two tools are the same and that tool follows the pointer, the third comes
    // back. Otherwise the second is the result, so pen with pen stays pen.
    void picking()
    {
        QCOMPARE(InkTools::picking(InkTool::laser, InkTool::laser, InkTool::arrow), InkTool::arrow);
        QCOMPARE(InkTools::picking(InkTool::laser, InkTool::spotlight, InkTool::arrow), InkTool::spotlight);
        QCOMPARE(InkTools::picking(InkTool::pen, InkTool::pen, InkTool::arrow), InkTool::pen);
    }

    void sizesAndDelays()
    {
        // Stepping past either end stays at the end instead of wrapping round.
        QCOMPARE(InkSizes::smaller(InkSize::small), InkSize::small);
        QCOMPARE(InkSizes::smaller(InkSize::large), InkSize::medium);
        QCOMPARE(InkSizes::larger(InkSize::large), InkSize::large);
        QCOMPARE(InkSizes::lineWidth(InkSize::large), 8.0);
        QCOMPARE(InkSizes::spotlightDiameter(InkSize::medium), 220.0);
        QCOMPARE(Options::fromRawValue<InkFadeDelay>(4), std::nullopt);
        QCOMPARE(Options::fromRawValue<InkFadeDelay>(0), InkFadeDelay::never);
        // never has the raw value 0 but yields no seconds, so it can't be taken for a delay of
        // zero.
        QCOMPARE(InkFadeDelays::seconds(InkFadeDelay::never), std::nullopt);
        QCOMPARE(InkFadeDelays::seconds(InkFadeDelay::ten), 10);
        QCOMPARE(Options::allCases<InkFadeDelay>().last(), InkFadeDelay::never);
    }
};

QTEST_GUILESS_MAIN(DrawingOptionsTest)
#include "tst_drawingoptions.moc"
