/*
 * Checks the time arithmetic of a recording. MediaTime is a fraction of two 64-bit integers,
 * RecordingTimeline turns host-clock times into recorded times with the pauses taken out, and
 * FrameGrid moves times to numbered frame slots and drops those that do not advance. The timeline
 * and the grid both keep state, so within a test the order of calls is part of what is checked.
 */
#include "FramewrightCore/Recording/FrameGrid.h"
#include "FramewrightCore/Recording/RecordingTimeline.h"

#include <QTest>

#include <limits>

namespace {

// Host-clock times are nanoseconds.
MediaTime at(double seconds)
{
    // The seconds are cut to whole milliseconds before they become nanoseconds, so anything finer
    // in the argument is lost.
    return MediaTime(qint64(seconds * 1000) * 1000000, 1000000000);
}

} // namespace

class RecordingTimelineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mediaTimeIsExact()
    {
        QVERIFY(MediaTime(1, 30) == MediaTime(2, 60));
        // Only exact comparison tells these apart: 1 * 1000000000 is one more than 333333333 * 3.
        QVERIFY(MediaTime(1, 3) > MediaTime(333333333, 1000000000));
        QCOMPARE(MediaTime(1, 3) + MediaTime(1, 6), MediaTime(1, 2));
        // 1/3 - 1/2 = 2/6 - 3/6, so the sign is carried by the value and the timescale stays
        // positive.
        QCOMPARE((MediaTime(1, 3) - MediaTime(1, 2)).value(), -1);
        QCOMPARE((MediaTime(1, 3) - MediaTime(1, 2)).timescale(), 6);

        // Cross-multiplication of the largest values does not overflow.
        constexpr qint64 big = std::numeric_limits<qint64>::max();
        QVERIFY(MediaTime(big, big) == MediaTime(1, 1));
        // The two differ by far less than a double can show, so a comparison through floating
        // point would call them equal.
        QVERIFY(MediaTime(big, big - 1) < MediaTime(big - 1, big - 2));
        QVERIFY(MediaTime(-big, 1) < MediaTime(big, big));

        // An exact result too large for 64 bits is invalid, never wrapped.
        QVERIFY(!(MediaTime(big, 1) + MediaTime(1, 1)).isValid());
        // Neighbouring integers share no factor, so the common timescale would be their product,
        // far beyond 64 bits.
        QVERIFY(!(MediaTime(1, big) + MediaTime(1, big - 1)).isValid());
        QVERIFY(!(MediaTime::invalid() - MediaTime::zero()).isValid());
        // An invalid time has no order, much like NaN: both < and >= are false, so one cannot be
        // inferred from the other.
        QVERIFY(!(MediaTime::invalid() < MediaTime::zero()) && !(MediaTime::invalid() >= MediaTime::zero()));
    }

    void pauseAndResume()
    {
        RecordingTimeline timeline;
        QCOMPARE(timeline.recordedTime(at(1)), std::nullopt);
        QCOMPARE(timeline.recordedEnd(at(1)), std::nullopt);

        timeline.start(at(10));
        timeline.pause(at(12));
        QVERIFY(timeline.isPaused());
        QCOMPARE(timeline.recordedTime(at(13)), std::nullopt);
        timeline.resume(at(15));
        QVERIFY(!timeline.isPaused());
        QCOMPARE(timeline.pausedDuration(), MediaTime(3, 1));
        // 16 - 10 for the start - 3 paused = 3.
        QCOMPARE(timeline.recordedTime(at(16)), MediaTime(3, 1));
        QCOMPARE(timeline.recordedTime(at(9)), std::nullopt);
        // adjusted() takes out the pause but not the start: 16 - 3 = 13, still on the host clock.
        QCOMPARE(timeline.adjusted(at(16)), MediaTime(13, 1));
        // A sample between the start and the start plus the paused length records at zero.
        QCOMPARE(timeline.recordedTime(at(11)), MediaTime::zero());
        QCOMPARE(timeline.recordedEnd(at(20)), MediaTime(7, 1));
    }

    void repeatedAndEarlyPauses()
    {
        RecordingTimeline timeline;
        timeline.start(at(10));
        timeline.pause(at(12));
        // A second pause must not move the first: counted from 13, the pause would be 1 second
        // long instead of 2.
        timeline.pause(at(13));
        timeline.resume(at(14));
        QCOMPARE(timeline.pausedDuration(), MediaTime(2, 1));

        timeline.pause(at(20));
        // A resume dated before its pause ends the pause but adds nothing; a negative length would
        // shorten the total.
        timeline.resume(at(19));
        QVERIFY(!timeline.isPaused());
        QCOMPARE(timeline.pausedDuration(), MediaTime(2, 1));

        timeline.resume(at(30)); // not paused: nothing
        QCOMPARE(timeline.pausedDuration(), MediaTime(2, 1));

        // Stopped while paused, the take ends where the pause began.
        timeline.pause(at(40));
        // 40 - 10 for the start - 2 paused earlier = 28; the 99 has no effect.
        QCOMPARE(timeline.recordedEnd(at(99)), MediaTime(28, 1));

        // A new start discards the earlier take's pauses.
        timeline.start(at(100));
        QCOMPARE(timeline.pausedDuration(), MediaTime::zero());
        QVERIFY(!timeline.isPaused());
        timeline.reset();
        QVERIFY(timeline == RecordingTimeline());
    }

    void frameGrid_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QList<qint64>>("milliseconds");
        QTest::addColumn<QList<qint64>>("expected"); // -1: dropped
        // Time multiplied by fps gives 0.3, 0.45 and 1.2, rounded to slots 0, 0 and 1. The second
        // falls into a slot already used and is dropped.
        QTest::newRow("30 fps") << 30 << QList<qint64> { 10, 15, 40 } << QList<qint64> { 0, -1, 1 };
        QTest::newRow("0.020 s is slot 1") << 30 << QList<qint64> { 20 } << QList<qint64> { 1 };
        // 50 ms would be slot 2, behind slot 3, and 101 ms is slot 3 again.
        QTest::newRow("earlier time dropped") << 30 << QList<qint64> { 100, 50, 101 } << QList<qint64> { 3, -1, -1 };
        QTest::newRow("gaps stay") << 10 << QList<qint64> { 0, 500 } << QList<qint64> { 0, 5 };
        QTest::newRow("fps 0 is 1") << 0 << QList<qint64> { 400, 600, 1499 } << QList<qint64> { 0, 1, -1 };
        // Exactly half a slot rounds away from zero, with no floating-point doubt.
        QTest::newRow("half slot") << 60 << QList<qint64> { 25, 75 } << QList<qint64> { 2, 5 };
    }

    void frameGrid()
    {
        QFETCH(int, fps);
        QFETCH(QList<qint64>, milliseconds);
        QFETCH(QList<qint64>, expected);
        // One grid serves the whole row, since whether a time is dropped depends on the slots
        // given out before it.
        FrameGrid grid(fps);
        QCOMPARE(grid.fps(), std::max(fps, 1));
        for (qsizetype i = 0; i < milliseconds.size(); ++i) {
            const auto time = grid.time(MediaTime(milliseconds.at(i), 1000));
            if (expected.at(i) < 0) {
                QCOMPARE(time, std::nullopt);
            } else {
                QVERIFY(time.has_value());
                QCOMPARE(time->value(), expected.at(i));
                QCOMPARE(time->timescale(), grid.fps());
            }
        }
    }

    void frameGridOutsideTheDomain()
    {
        FrameGrid grid(60);
        QCOMPARE(grid.time(MediaTime::invalid()), std::nullopt);
        QCOMPARE(grid.time(MediaTime(std::numeric_limits<qint64>::max(), 1)), std::nullopt);
        // The refused times must not move the grid forward, or this ordinary time would be
        // dropped.
        QCOMPARE(grid.time(MediaTime(1, 60)), MediaTime(1, 60));
    }
};

QTEST_GUILESS_MAIN(RecordingTimelineTest)
#include "tst_recordingtimeline.moc"
