/*
 * Builds 16-bit PCM clips in memory, encodes them as WAV and decodes the bytes again, so the
 * encoder and the decoder are checked against each other. The refusal cases start from one
 * well-formed file and spoil a single thing in it, which ties each refusal to one cause. The last
 * test puts the sound files from the source tree through the same decoder.
 */
#include "Platform/Audio/PcmClip.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

namespace {

// Samples run through a sawtooth between -10000 and 9999, which fits qint16: i = 20 gives 9540,
// and i = 21 wraps to -9483. Neighbouring samples differ, so swapped or lost ones show up in a
// comparison.
PcmClip tone(int rate, int channels, int frames)
{
    PcmClip clip;
    clip.sampleRate = rate;
    clip.channels = channels;
    for (int i = 0; i < frames * channels; ++i) {
        const qint16 sample = qint16((i * 977) % 20000 - 10000);
        clip.samples.append(reinterpret_cast<const char *>(&sample), 2);
    }
    return clip;
}

void put16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, reinterpret_cast<uchar *>(bytes.data() + at));
}

} // namespace

class PcmClipTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("mono 48 kHz") << 48000 << 1;
        QTest::newRow("stereo 44.1 kHz") << 44100 << 2;
    }

    void roundTrips()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        const PcmClip clip = tone(rate, channels, 1000);
        const auto decoded = PcmClipCoding::decodeWav(PcmClipCoding::encodeWav(clip));
        QVERIFY(decoded);
        QCOMPARE(decoded->sampleRate, rate);
        QCOMPARE(decoded->channels, channels);
        QCOMPARE(decoded->samples, clip.samples);
        // The length counts frames, not samples: 1000 stereo frames hold 2000 samples but still
        // last 1000 / rate seconds.
        QCOMPARE(decoded->seconds(), 1000.0 / rate);
    }

    void refusesWhatItCannotPlay_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray good = PcmClipCoding::encodeWav(tone(48000, 1, 100));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not RIFF") << QByteArray("RIFX").append(good.mid(4));
        QTest::newRow("not WAVE") << QByteArray(good).replace(8, 4, "AVI ");
        QByteArray eightBit = good;
        // The offsets patched here and below hold for the plain 44-byte WAV header: format tag at
        // 20, channel count at 22, bits per sample at 34.
        put16(eightBit, 34, 8);
        QTest::newRow("8-bit samples") << eightBit;
        QByteArray floatFormat = good;
        put16(floatFormat, 20, 3);
        QTest::newRow("float samples") << floatFormat;
        QByteArray noChannels = good;
        put16(noChannels, 22, 0);
        QTest::newRow("no channels") << noChannels;
        // 100 mono frames make 200 bytes of samples; the data chunk still announces 200 while 190
        // are left.
        QTest::newRow("data chunk longer than the file") << good.left(good.size() - 10);
        // 12 bytes of RIFF header and 24 of format chunk are kept, so the file ends just where the
        // data chunk would begin.
        QTest::newRow("no data chunk") << good.left(36);
    }

    void refusesWhatItCannotPlay()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!PcmClipCoding::decodeWav(file));
    }

    void dropsAPartialLastFrame()
    {
        PcmClip clip = tone(48000, 2, 10);
        clip.samples.append("\x01\x02", 2); // half a stereo frame
        const auto decoded = PcmClipCoding::decodeWav(PcmClipCoding::encodeWav(clip));
        QVERIFY(decoded);
        // 10 frames of 4 bytes are 40; the 2 extra bytes do not fill another frame and are cut
        // off.
        QCOMPARE(decoded->samples.size(), 40);
    }

    void theBundledSoundsAreShortMonoClips()
    {
        const QDir sounds(QStringLiteral(FW_SOURCE_DIR "/Resources/Sounds"));
        const QStringList names { "Shutter", "Delete", "RecordStart", "RecordPause", "RecordStop" };
        for (const QString &name : names) {
            QFile file(sounds.filePath(name + QLatin1String(".wav")));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            const auto clip = PcmClipCoding::decodeWav(file.readAll());
            QVERIFY2(clip, qPrintable(name));
            QCOMPARE(clip->channels, 1);
            QCOMPARE(clip->sampleRate, 48000);
            QVERIFY2(clip->seconds() > 0.05 && clip->seconds() < 0.5, qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(PcmClipTest)
#include "tst_pcmclip.moc"
