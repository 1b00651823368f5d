#include "Framewright/Capture/CaptureTitleRecognizer.h"
#include "Framewright/Capture/TitleLineOrder.h"

#include <QTest>

namespace {

// A line of height h whose box is centred at mid (normalised, lower-left origin).
TitleObservation line(const QString &text, double h, double mid, double confidence = 0.9)
{
    return { text, QRectF(0.1, mid - h / 2, 0.5, h), confidence };
}

} // namespace

class TitleLineOrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QList<TitleObservation>>("observations");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("same size: upper first") << QList<TitleObservation> { line("lower", 0.03, 0.2),
            line("upper", 0.03, 0.8) } << QStringList { "upper", "lower" };
        QTest::newRow("heights differ by exactly 0.008: by position")
            << QList<TitleObservation> { line("taller, lower", 0.05, 0.2), line("upper", 0.042, 0.8) }
            << QStringList { "upper", "taller, lower" };
        QTest::newRow("heights differ by 0.009: the taller first")
            << QList<TitleObservation> { line("upper", 0.041, 0.8), line("taller, lower", 0.05, 0.2) }
            << QStringList { "taller, lower", "upper" };
        QTest::newRow("a heading at the bottom comes first") << QList<TitleObservation> { line("body one", 0.02, 0.9),
            line("body two", 0.02, 0.8), line("Heading", 0.06, 0.05) }
                                                             << QStringList { "Heading", "body one", "body two" };
        QTest::newRow("confidence 0.5 counts, 0.49 does not") << QList<TitleObservation> { line("sure", 0.03, 0.9, 0.5),
            line("unsure", 0.03, 0.5, 0.49) } << QStringList { "sure" };
        QTest::newRow("ties keep the recogniser's order") << QList<TitleObservation> { line("b", 0.03, 0.5),
            line("a", 0.03, 0.5), line("c", 0.03, 0.5) } << QStringList { "b", "a", "c" };
        // Heights that chain in steps within the tolerance: grouped from the tallest down.
        QTest::newRow("chained heights") << QList<TitleObservation> { line("c", 0.021, 0.9), line("b", 0.025, 0.1),
            line("a", 0.030, 0.5) } << QStringList { "a", "b", "c" };
        QTest::newRow("nothing") << QList<TitleObservation> {} << QStringList {};
        QTest::newRow("texts are kept as read") << QList<TitleObservation> { line("  spaced  ", 0.03, 0.5),
            line("  spaced  ", 0.03, 0.4) } << QStringList { "  spaced  ", "  spaced  " };
    }
    void order()
    {
        QFETCH(QList<TitleObservation>, observations);
        QFETCH(QStringList, lines);
        QCOMPARE(TitleLineOrder::lines(observations), lines);
    }

    void sortingIsAValidOrder()
    {
        // Random heights and places: the order is a strict weak ordering (std::stable_sort would
        // misbehave otherwise under the sanitizers) and heights more than the tolerance apart are in
        // size order.
        std::srand(7);
        for (int round = 0; round < 50; ++round) {
            QList<TitleObservation> list;
            for (int i = 0; i < 40; ++i)
                list.append(
                    line(QString::number(i), 0.01 + (std::rand() % 300) / 10000.0, (std::rand() % 1000) / 1000.0));
            const QList<TitleObservation> sorted = TitleLineOrder::sorted(list);
            QCOMPARE(sorted.size(), list.size());
            for (qsizetype i = 0; i < sorted.size(); ++i)
                for (qsizetype j = i + 1; j < sorted.size(); ++j)
                    QVERIFY(sorted[j].box.height() - sorted[i].box.height() <= TitleLineOrder::sizeTolerance + 1e-9);
        }
    }

    void observationsFromPixels()
    {
        const QList<RecognizedTextLine> found { { "big", QRect(100, 0, 200, 100), 0.9 },
            { "tiny", QRect(0, 500, 50, 11), 0.9 }, { "small enough", QRect(0, 900, 50, 12), 0.8 } };
        const QList<TitleObservation> o = TitleLineOrder::observations(found, QSize(1000, 1000));
        // Lines lower than 1.2 % of the image are ignored.
        QCOMPARE(o.size(), 2);
        QCOMPARE(o[0].box, QRectF(0.1, 0.9, 0.2, 0.1));
        QCOMPARE(o[1].text, QStringLiteral("small enough"));
        QCOMPARE(o[1].box, QRectF(0.0, 0.088, 0.05, 0.012));
        QVERIFY(TitleLineOrder::observations(found, QSize()).isEmpty());
    }

    void resizing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("resized");
        QTest::newRow("1600 x 900 as it is") << QSize(1600, 900) << QSize(1600, 900);
        QTest::newRow("3200 x 1000") << QSize(3200, 1000) << QSize(1600, 500);
        QTest::newRow("4000 x 3") << QSize(4000, 3) << QSize(1600, 1);
        QTest::newRow("tall") << QSize(1000, 3333) << QSize(480, 1600);
    }
    void resizing()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, resized);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QCOMPARE(CaptureTitleRecognizer::resized(image).size(), resized);
    }
};

QTEST_GUILESS_MAIN(TitleLineOrderTest)
#include "tst_titlelineorder.moc"
