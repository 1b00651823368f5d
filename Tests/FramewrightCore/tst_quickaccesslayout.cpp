#include "FramewrightCore/Gif/GifTiming.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "FramewrightCore/Library/LibraryFormat.h"

#include <QTest>

namespace {

// A GIF89a of one pixel with the given frames; each frame is preceded by a Graphic Control Extension
// with its raw delay, or by none when the delay is absent.
QByteArray gif(const QList<std::optional<int>> &delays, bool trailer = true)
{
    QByteArray data("GIF89a");
    data.append("\x01\x00\x01\x00", 4); // 1 × 1
    data.append(char(0x80)); // a global colour table of 2 entries
    data.append("\x00\x00", 2);
    data.append("\x00\x00\x00\xff\xff\xff", 6);
    // An application extension that must be skipped.
    data.append("\x21\xff\x0b", 3);
    data.append("NETSCAPE2.0");
    data.append("\x03\x01\x00\x00\x00", 5);
    for (const auto &delay : delays) {
        if (delay) {
            data.append("\x21\xf9\x04\x00", 4);
            data.append(char(*delay & 0xff));
            data.append(char((*delay >> 8) & 0xff));
            data.append("\x00\x00", 2);
        }
        data.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        data.append("\x02\x02\x44\x01\x00", 5); // minimum code size, one sub-block, terminator
    }
    if (trailer)
        data.append(char(0x3b));
    return data;
}

} // namespace

class QuickAccessLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("smallest") << 0 << 140.0 << 100.0;
        QTest::newRow("small") << 1 << 168.0 << 120.0;
        QTest::newRow("medium") << 2 << 210.0 << 150.0;
        QTest::newRow("large") << 3 << 250.0 << 179.0;
        QTest::newRow("largest") << 4 << 350.0 << 250.0;
    }
    void sizes()
    {
        QFETCH(int, size);
        QFETCH(double, width);
        QFETCH(double, height);
        const QuickAccessLayout layout(static_cast<QuickAccessSize>(size));
        QCOMPARE(layout.width, width);
        QCOMPARE(layout.height, height);
        QCOMPARE(layout.controls, QuickAccessControls(static_cast<QuickAccessSize>(size)));
        QCOMPARE(QuickAccessLayout::radius, 15.0);
    }

    // Frames in the model's space: y grows upwards, a frame's bottom is its y.
    void cardOrigin_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QRectF>("full");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QPointF>("origin");
        const QRectF full(0, 0, 1440, 900);
        QTest::newRow("left, no dock") << full << full << 0 << QPointF(40, 100);
        QTest::newRow("right, no dock") << full << full << 1 << QPointF(1440 - 40 - 210, 100);
        QTest::newRow("dock on the left") << QRectF(80, 0, 1360, 900) << full << 0 << QPointF(120, 100);
        QTest::newRow("short dock at the bottom") << QRectF(0, 70, 1440, 830) << full << 0 << QPointF(40, 100);
        QTest::newRow("tall dock at the bottom") << QRectF(0, 90, 1440, 810) << full << 0 << QPointF(40, 114);
        QTest::newRow("second screen") << QRectF(1440, -200, 1920, 1080) << QRectF(1440, -200, 1920, 1080) << 1
                                       << QPointF(1440 + 1920 - 40 - 210, -100);
    }
    void cardOrigin()
    {
        QFETCH(QRectF, visible);
        QFETCH(QRectF, full);
        QFETCH(int, edge);
        QFETCH(QPointF, origin);
        QCOMPARE(QuickAccessLayout().cardOrigin(visible, full, static_cast<QuickAccessEdge>(edge)), origin);
    }

    void tops()
    {
        const QuickAccessLayout layout; // medium: 150 high
        QVERIFY(layout.tops(0, true).isEmpty());
        const double front = 32 + (150 + 10) * 2;
        QCOMPARE(layout.tops(1, false), QList<double>({ front }));
        QCOMPARE(layout.tops(1, true), QList<double>({ front }));
        QCOMPARE(layout.tops(3, false), QList<double>({ front, front - 10, front - 20 }));
        QCOMPARE(layout.tops(3, true), QList<double>({ front, front - 160, front - 320 }));
        // Fanned, the last card's top sits the margin below the panel's top.
        QCOMPARE(layout.tops(3, true).last(), 32.0);
    }

    // The cards behind the front one shrink by 6 % each and show only their strip above the front
    // card and its rounded corner (25 and 35 points of a medium stack); fanned, every card is whole.
    void cardsBehindTheFront_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("fanned");
        QTest::addColumn<double>("scale");
        QTest::addColumn<std::optional<double>>("strip");
        QTest::newRow("front") << 0 << false << 1.0 << std::optional<double>();
        QTest::newRow("second") << 1 << false << 0.94 << std::optional<double>(25);
        QTest::newRow("third") << 2 << false << 0.88 << std::optional<double>(35);
        QTest::newRow("front fanned") << 0 << true << 1.0 << std::optional<double>();
        QTest::newRow("second fanned") << 1 << true << 1.0 << std::optional<double>();
        QTest::newRow("third fanned") << 2 << true << 1.0 << std::optional<double>();
    }
    void cardsBehindTheFront()
    {
        QFETCH(int, index);
        QFETCH(bool, fanned);
        QFETCH(double, scale);
        QFETCH(std::optional<double>, strip);
        QVERIFY(qFuzzyCompare(QuickAccessLayout::scale(index, fanned), scale));
        QCOMPARE(QuickAccessLayout().peekStrip(index, fanned), strip);
    }

    void duration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("rounded up") << 59.6 << "1:00";
        QTest::newRow("half") << 4.5 << "0:05";
        QTest::newRow("an hour") << 3600.0 << "1:00:00";
        QTest::newRow("long") << 3725.0 << "1:02:05";
        QTest::newRow("negative") << -3.0 << "0:00";
        QTest::newRow("not a number") << qQNaN() << "0:00";
    }
    void duration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(LibraryFormat::duration(seconds), text);
    }

    void gifDelays_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<std::optional<int>>>("delays");
        QTest::addColumn<double>("seconds");
        using Delays = QList<std::optional<int>>;
        QTest::newRow("chosen delays") << gif({ 5, std::nullopt, 0, 20 }) << Delays { 5, std::nullopt, 0, 20 }
                                       << 0.05 + 0.1 + 0.1 + 0.2;
        QTest::newRow("no frames") << gif({}) << Delays {} << 0.0;
        QTest::newRow("cut off") << gif({ 7, 9 }).chopped(4) << Delays { 7, 9 } << 0.16;
        QTest::newRow("no trailer") << gif({ 3 }, false) << Delays { 3 } << 0.03;
    }
    void gifDelays()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<std::optional<int>>, delays);
        QFETCH(double, seconds);
        QCOMPARE(GifTiming::frameDelays(data).value(), delays);
        QVERIFY(qFuzzyCompare(GifTiming::duration(data).value() + 1, seconds + 1));
    }

    void notGif()
    {
        QVERIFY(!GifTiming::duration(QByteArray("\x89PNG\r\n\x1a\n0000000000")));
        QVERIFY(!GifTiming::duration(QByteArray("GIF89a")));
        // A colour table that claims more bytes than there are ends the reading without frames.
        QByteArray truncated("GIF89a\x01\x00\x01\x00\x87\x00\x00", 13);
        QCOMPARE(GifTiming::frameDelays(truncated)->size(), 0);
    }
};

QTEST_GUILESS_MAIN(QuickAccessLayoutTest)
#include "tst_quickaccesslayout.moc"
