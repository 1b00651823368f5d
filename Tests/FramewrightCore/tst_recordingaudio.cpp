#include "FramewrightCore/Recording/AudioTrackClock.h"
#include "FramewrightCore/Recording/RecordingBitRates.h"
#include "FramewrightCore/Recording/SampleClock.h"

#include <QTest>

using Placement = AudioTrackClock::Placement;
Q_DECLARE_METATYPE(Placement)

// The rates a take's movie is encoded at, and where its sound goes on the movie's timeline.
class RecordingAudioTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void videoBitRate_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fps");
        QTest::addColumn<qint64>("rate");
        QTest::newRow("small area, floor") << QSize(640, 360) << 10 << qint64(1'200'000);
        QTest::newRow("full HD at 30") << QSize(1920, 1080) << 30 << qint64(20'736'000);
        QTest::newRow("full HD at 60") << QSize(1920, 1080) << 60 << qint64(41'472'000);
        QTest::newRow("just above the floor") << QSize(1000, 1200) << 3 << qint64(1'200'000);
        QTest::newRow("rounded down") << QSize(1001, 1200) << 3 << qint64(1'201'200);
        QTest::newRow("zero rate counts as one") << QSize(3000, 3000) << 0 << qint64(3'000'000);
        QTest::newRow("negative rate counts as one") << QSize(3000, 3000) << -5 << qint64(3'000'000);
        QTest::newRow("empty size") << QSize() << 30 << qint64(1'200'000);
    }
    void videoBitRate()
    {
        QFETCH(QSize, size);
        QFETCH(int, fps);
        QFETCH(qint64, rate);
        QCOMPARE(RecordingBitRates::video(size, fps), rate);
    }

    void audioBitRate()
    {
        QCOMPARE(RecordingBitRates::audio(1), 96'000);
        QCOMPARE(RecordingBitRates::audio(2), 128'000);
    }

    // Each row places chunks one after the other on a clock with a tolerance of 10 frames; the last
    // chunk's placement and the clock's position after it are checked.
    void placement_data()
    {
        QTest::addColumn<QList<qint64>>("starts");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<std::optional<qint64>>("end");
        QTest::addColumn<Placement>("last");
        QTest::addColumn<qint64>("position");
        const std::optional<qint64> none;
        QTest::newRow("first chunk at zero")
            << QList<qint64> { 0 } << qint64(100) << none << Placement { 0, 0, 100 } << qint64(100);
        QTest::newRow("first chunk late: silence before it")
            << QList<qint64> { 480 } << qint64(100) << none << Placement { 480, 0, 100 } << qint64(580);
        QTest::newRow("first chunk before zero: its front dropped")
            << QList<qint64> { -30 } << qint64(100) << none << Placement { 0, 30, 70 } << qint64(70);
        QTest::newRow("jitter within tolerance follows on")
            << QList<qint64> { 0, 107 } << qint64(100) << none << Placement { 0, 0, 100 } << qint64(200);
        QTest::newRow("early jitter within tolerance follows on")
            << QList<qint64> { 0, 92 } << qint64(100) << none << Placement { 0, 0, 100 } << qint64(200);
        QTest::newRow("gap filled with silence")
            << QList<qint64> { 0, 150 } << qint64(100) << none << Placement { 50, 0, 100 } << qint64(250);
        QTest::newRow("overlap dropped") << QList<qint64> { 0, 40 } << qint64(100) << none << Placement { 0, 60, 40 }
                                         << qint64(140);
        QTest::newRow("chunk wholly overlapped")
            << QList<qint64> { 0, 0 } << qint64(100) << none << Placement { 0, 100, 0 } << qint64(100);
        QTest::newRow("tail trimmed at the end") << QList<qint64> { 0, 100 } << qint64(100)
                                                 << std::optional<qint64>(150) << Placement { 0, 0, 50 } << qint64(150);
        QTest::newRow("nothing after the end") << QList<qint64> { 0, 100 } << qint64(100) << std::optional<qint64>(100)
                                               << Placement { 0, 0, 0 } << qint64(100);
        QTest::newRow("silence trimmed at the end too")
            << QList<qint64> { 0, 400 } << qint64(100) << std::optional<qint64>(250) << Placement { 150, 0, 0 }
            << qint64(250);
    }
    void placement()
    {
        QFETCH(QList<qint64>, starts);
        QFETCH(qint64, frames);
        QFETCH(std::optional<qint64>, end);
        QFETCH(Placement, last);
        QFETCH(qint64, position);
        AudioTrackClock clock(10);
        Placement placed;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            if (i == starts.size() - 1 && end)
                clock.setEnd(*end);
            placed = clock.place(starts[i], frames);
        }
        QCOMPARE(placed, last);
        QCOMPARE(clock.position(), position);
        QCOMPARE(clock.reachedEnd(), end.has_value() && position >= *end);
    }

    void sampleClockSmoothsAndResets()
    {
        const qint64 ms = 1'000'000;
        SampleClock clock(48000, 60 * ms);
        QCOMPARE(clock.place(1000 * ms, 480), 1000 * ms);
        // 10 ms of frames later, measured 3 ms late: the count wins, pulled a little towards the
        // measurement.
        const qint64 second = clock.place(1013 * ms, 480);
        QVERIFY(second > 1010 * ms && second < 1011 * ms);
        // A hole of 480 frames moves the count along.
        clock.skip(480);
        const qint64 third = clock.place(1030 * ms, 480);
        QVERIFY(third > 1030 * ms - ms && third < 1031 * ms);
        // A jump far beyond the limit starts afresh at the measurement.
        QCOMPARE(clock.place(2000 * ms, 480), 2000 * ms);
    }
};

QTEST_GUILESS_MAIN(RecordingAudioTest)
#include "tst_recordingaudio.moc"
