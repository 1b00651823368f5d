/*
 * Plays generated sine clips through the sound player and checks them from outside, by recording
 * what the null sink plays and by counting the application's streams on the server, as well as by
 * the player's count of starts for a voice number. The player connects in the background, so a
 * case either waits for isConnected() or relies on an early play() being kept until then. Starts
 * and stream changes also take time, so they are polled with a ten-second limit.
 */
#include "Platform/Audio/PulseSoundPlayer.h"

#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {

PcmClip sine(double seconds, double frequency)
{
    PcmClip clip;
    clip.sampleRate = 48000;
    clip.channels = 1;
    const int frames = int(seconds * clip.sampleRate);
    // Two bytes for each mono frame: 0.1 s at 48000 Hz is 4800 frames and 9600 bytes.
    clip.samples.resize(frames * 2);
    for (int i = 0; i < frames; ++i) {
        // A peak of 12000 fits 16 bits with room to spare and lies well above the 4000 that
        // aSoundReachesTheSink looks for.
        const auto value = qint16(12000 * std::sin(2 * M_PI * frequency * i / clip.sampleRate));
        qToLittleEndian(value, reinterpret_cast<uchar *>(clip.samples.data() + 2 * i));
    }
    return clip;
}

// The loudest sample of signed 16-bit little-endian audio.
int peak(const QByteArray &samples)
{
    int loudest = 0;
    // Stops at the last whole pair, so a sample whose second byte has not come yet is left out.
    // The caller always passes the recording from its first byte, which keeps the pairs aligned
    // however the pipe splits the data.
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
        const int value = qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(samples.constData() + i));
        loudest = qMax(loudest, std::abs(value));
    }
    return loudest;
}

// Our playback streams on the server now.
int ourSinkInputs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("sink-inputs") });
    pactl.waitForFinished(5000);
    return int(pactl.readAllStandardOutput().count("application.name = \"Lumatrope\""));
}

} // namespace

class PulseSoundPlayerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSoundReachesTheSink()
    {
        // Record what the null sink plays, from before the sound starts.
        QProcess recorder;
        recorder.start(QStringLiteral("parec"),
            { QStringLiteral("-d"), QStringLiteral("fw_null.monitor"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10") });
        QVERIFY(recorder.waitForStarted());
        QByteArray recorded;
        auto drain = [&] { recorded += recorder.readAllStandardOutput(); };
        // The recorder is running once silence flows in.
        QTRY_VERIFY_WITH_TIMEOUT((drain(), recorded.size() > 4800), 10000);
        // More than 4800 bytes is over 50 ms of sound. It must be silent, or the later peak could
        // come from something other than the player.
        QCOMPARE(peak(recorded), 0);

        PulseSoundPlayer player;
        QTRY_VERIFY_WITH_TIMEOUT(player.isConnected(), 10000);
        player.play(1, sine(0.3, 880));
        QTRY_VERIFY_WITH_TIMEOUT((drain(), peak(recorded) > 4000), 10000);
        QCOMPARE(player.startedCount(1), 1);
        recorder.kill();
        recorder.waitForFinished();
    }

    void aSoundAskedForWhileConnectingPlaysOnceConnected()
    {
        PulseSoundPlayer player;
        player.play(3, sine(0.05, 440));
        QTRY_COMPARE_WITH_TIMEOUT(player.startedCount(3), 1, 10000);
    }

    void playingAgainRestartsInsteadOfOverlapping()
    {
        PulseSoundPlayer player;
        QTRY_VERIFY_WITH_TIMEOUT(player.isConnected(), 10000);
        const PcmClip longClip = sine(3.0, 330);
        player.play(7, longClip);
        QTRY_COMPARE_WITH_TIMEOUT(player.startedCount(7), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ourSinkInputs(), 1, 10000);
        player.play(7, longClip);
        QTRY_COMPARE_WITH_TIMEOUT(player.startedCount(7), 2, 10000);
        // The first clip lasts three seconds, so a single stream here means the second start
        // replaced it.
        QCOMPARE(ourSinkInputs(), 1);
        // Another voice plays beside it.
        player.play(8, longClip);
        QTRY_COMPARE_WITH_TIMEOUT(ourSinkInputs(), 2, 10000);
    }

    void aFinishedSoundGivesItsStreamBack()
    {
        PulseSoundPlayer player;
        player.play(2, sine(0.1, 600));
        QTRY_COMPARE_WITH_TIMEOUT(player.startedCount(2), 1, 10000);
        // Waiting for the start first matters: there are also zero streams before the sound
        // begins.
        QTRY_COMPARE_WITH_TIMEOUT(ourSinkInputs(), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(PulseSoundPlayerTest)
#include "tst_pulsesoundplayer.moc"
