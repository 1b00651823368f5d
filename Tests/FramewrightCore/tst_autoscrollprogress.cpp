/*
 * Checks how AutoScrollProgress tells a moving scroll from a stalled one. An offset is progress
 * only if it lies more than the minimum beyond the high-water offset; enough observations in a row
 * without progress make observe() answer true. Each row of observe_data() is one scroll, and
 * observe() feeds it to a single object, so the answers depend on the order of the offsets. The
 * remaining tests read the state kept between calls.
 */
#include "FramewrightCore/Layout/AutoScrollProgress.h"

#include <QTest>

#include <limits>

class AutoScrollProgressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void observe_data()
    {
        QTest::addColumn<qint64>("initialOffset");
        QTest::addColumn<qint64>("minimumProgress");
        QTest::addColumn<qint64>("stationaryLimit");
        QTest::addColumn<QList<qint64>>("offsets");
        QTest::addColumn<QList<bool>>("stalled");
        QTest::newRow("standing still three times")
            << qint64(100) << qint64(2) << qint64(3) << QList<qint64> { 102, 102, 102 }
            << QList<bool> { false, false, true };
        // 103 exceeds 100 by 3, more than the minimum of 2, so the count starts again from there.
        // The final 105 is just 2 past 103 and becomes the third stationary observation.
        QTest::newRow("real progress resets")
            << qint64(100) << qint64(2) << qint64(3) << QList<qint64> { 102, 102, 103, 103, 103, 105 }
            << QList<bool> { false, false, false, false, false, true };
        // Small steps are measured from 100, not from the offset before, so 101 and 102 do not add
        // up to progress.
        QTest::newRow("creeping does not keep it alive")
            << qint64(100) << qint64(2) << qint64(3) << QList<qint64> { 101, 102, 102 }
            << QList<bool> { false, false, true };
        QTest::newRow("going back counts as standing still")
            << qint64(100) << qint64(2) << qint64(3) << QList<qint64> { 50, 0, -10 }
            << QList<bool> { false, false, true };
        QTest::newRow("keeps answering stalled") << qint64(0) << qint64(0) << qint64(1) << QList<qint64> { 0, 0, 1, 1 }
                                                 << QList<bool> { true, true, false, true };
        QTest::newRow("negative minimum progress is 0")
            << qint64(100) << qint64(-5) << qint64(2) << QList<qint64> { 99, 100, 101 }
            << QList<bool> { false, true, false };
        QTest::newRow("stationary limit 0 is 1")
            << qint64(100) << qint64(2) << qint64(0) << QList<qint64> { 100 } << QList<bool> { true };
        // The high-water offset plus 2 does not fit in qint64. The row expects no progress here,
        // so the comparison must not rest on a sum that wraps round.
        QTest::newRow("threshold beyond the largest offset")
            << std::numeric_limits<qint64>::max() - 1 << qint64(2) << qint64(2)
            << QList<qint64> { std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() }
            << QList<bool> { false, true };
    }

    void observe()
    {
        QFETCH(qint64, initialOffset);
        QFETCH(qint64, minimumProgress);
        QFETCH(qint64, stationaryLimit);
        QFETCH(QList<qint64>, offsets);
        QFETCH(QList<bool>, stalled);
        AutoScrollProgress progress(initialOffset, minimumProgress, stationaryLimit);
        // The index in the failure message tells which offset of the row got the wrong answer.
        for (qsizetype i = 0; i < offsets.size(); ++i)
            QVERIFY2(progress.observe(offsets.at(i)) == stalled.at(i), QByteArray::number(i).constData());
    }

    void initialState()
    {
        const AutoScrollProgress progress(100, -5, 0);
        QCOMPARE(progress.minimumProgress(), 0);
        QCOMPARE(progress.stationaryLimit(), 1);
        QCOMPARE(progress.highWaterOffset(), 100);
        QCOMPARE(progress.stationaryObservations(), 0);
    }

    void highWaterMovesOnlyOnProgress()
    {
        // 102 is exactly the minimum away and leaves the mark at 100; 103 moves the mark to the
        // observed offset itself, not to the threshold.
        AutoScrollProgress progress(100, 2, 3);
        progress.observe(102);
        QCOMPARE(progress.highWaterOffset(), 100);
        progress.observe(103);
        QCOMPARE(progress.highWaterOffset(), 103);
        QCOMPARE(progress.stationaryObservations(), 0);
    }
};

QTEST_GUILESS_MAIN(AutoScrollProgressTest)
#include "tst_autoscrollprogress.moc"
