/*
 * Runs the PulseAudio microphone source against a live server and checks its signals and the
 * buffers it delivers. A handler given to start() files the buffers into a record under a mutex,
 * because it runs on the capture thread while the test thread reads the count. The two failure
 * cases change the default source or the server address before start() and look at the failure
 * signal that follows.
 */
#include "Platform/Audio/PulseMicrophoneSource.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <mutex>

namespace {

// Waits for pactl to end, ten seconds at the longest, so a command that changes the server has
// been handled before the caller goes on. The result is empty if the program cannot start.
QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What the capture thread saw.
struct Captured
{
    std::mutex mutex;
    QList<DictationAudioFormat> formats;
    QList<int> frames;
    float loudest = 0;

    DictationAudioSource::BufferHandler handler()
    {
        // The lambda holds only this record's address, so it can be called for as long as the
        // record lives.
        return [this](const DictationAudioBuffer &buffer) {
            std::lock_guard lock(mutex);
            formats << buffer.format;
            frames << buffer.frameCount();
            const float *samples = buffer.floatSamples();
            // Reads frames times channels values: 4096 stereo frames make 8192. A null pointer
            // ends the loop at once and leaves the peak alone.
            for (int i = 0; samples && i < buffer.frameCount() * buffer.format.channels; ++i)
                loudest = std::max(loudest, std::abs(samples[i]));
        };
    }
    qsizetype count()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

} // namespace

class PulseMicrophoneSourceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsTheDefaultSourceInItsOwnFormat()
    {
        PulseMicrophoneSource source;
        QSignalSpy started(&source, &DictationAudioSource::started);
        QSignalSpy failed(&source, &DictationAudioSource::failed);
        Captured captured;
        source.start(captured.handler());
        QVERIFY(started.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(captured.count() >= 4, 10000);
        source.stop();
        // No buffer may arrive once stop() has returned, so this count must still hold 300 ms
        // later. The lists below are read without the lock, which relies on the same rule.
        const qsizetype afterStop = captured.count();
        QTest::qWait(300);
        QCOMPARE(captured.count(), afterStop);
        QCOMPARE(failed.size(), 0);
        // The microphone's own rate and channels, as floats.
        const DictationAudioFormat format = captured.formats.first();
        QCOMPARE(format.sampleType, DictationSampleType::float32);
        QVERIFY(format.sampleRate >= 8000);
        QVERIFY(format.channels >= 1);
        QVERIFY(std::all_of(captured.formats.begin(), captured.formats.end(),
            [&](const DictationAudioFormat &each) { return each == format; }));
        // Fragments of about 4096 frames, not a trickle of tiny ones.
        const int largest = *std::max_element(captured.frames.begin(), captured.frames.end());
        // Only the largest buffer is judged, so a short one at the start or end does no harm.
        QVERIFY2(largest >= 1024 && largest <= 4 * PulseMicrophoneSource::fragmentFrames,
            qPrintable(QString::number(largest)));
        // After stop() the server may no longer list a recording stream of the application.
        QCOMPARE(pactl({ QStringLiteral("list"), QStringLiteral("source-outputs") })
                     .count(QLatin1String("application.name = \"Lumatrope\"")),
            0);
    }

    void aMonitorAsTheDefaultIsNoMicrophone()
    {
        pactl({ QStringLiteral("set-default-source"), QStringLiteral("fw_null.monitor") });
        PulseMicrophoneSource source;
        QSignalSpy started(&source, &DictationAudioSource::started);
        QSignalSpy failed(&source, &DictationAudioSource::failed);
        Captured captured;
        source.start(captured.handler());
        const bool gotFailure = failed.wait(10000);
        // Restored before the checks, since a QVERIFY that fails returns from the function at
        // once.
        pactl({ QStringLiteral("set-default-source"), QStringLiteral("fw_mic") });
        QVERIFY(gotFailure);
        QCOMPARE(failed.first().first().value<DictationFailure>(), DictationFailure(DictationError::noMicrophone));
        QCOMPARE(started.size(), 0);
    }

    void noServerIsAFailureNotACrash()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        PulseMicrophoneSource source;
        QSignalSpy failed(&source, &DictationAudioSource::failed);
        source.start([](const DictationAudioBuffer &) {});
        const bool gotFailure = failed.wait(10000);
        qputenv("PULSE_SERVER", server);
        QVERIFY(gotFailure);
        const DictationFailure failure = failed.first().first().value<DictationFailure>();
        // Unlike a missing microphone, this failure has no error() to tell it by, so its
        // description must say something.
        QVERIFY(!failure.error());
        QVERIFY(!failure.isMicrophoneRefused());
        QVERIFY(!failure.description().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PulseMicrophoneSourceTest)
#include "tst_pulsemicrophonesource.moc"
