/*
 * Feeds synthetic audio to DictationMeter, which turns a buffer into a level between 0 and 1, and
 * to DictationConverter, which turns microphone formats into the engine's. The helpers build
 * interleaved float buffers: floats() allocates and fills one, and square() and sine() write their
 * waves over it. Converted audio is 16-bit, and peak() reads it back. No sound device is involved,
 * and times are passed in as numbers, so nothing here has to sleep.
 */
#include "Platform/Audio/DictationConverter.h"
#include "Platform/Audio/DictationMeter.h"

#include <QTest>

#include <cmath>

namespace {

// A frame is 2 bytes in this format, so the 3200-byte buffers used below hold 1600 frames, a tenth
// of a second.
constexpr DictationAudioFormat engineFormat { 16000, 1, DictationSampleType::int16 };

DictationAudioBuffer floats(int rate, int channels, int frames, float value)
{
    DictationAudioBuffer buffer;
    buffer.format = { rate, channels, DictationSampleType::float32 };
    // Four bytes for each float: 4096 stereo frames take 32768 bytes. Zero frames give an empty
    // buffer with a valid format, which several tests rely on.
    buffer.samples.resize(qsizetype(frames) * channels * 4);
    auto *samples = reinterpret_cast<float *>(buffer.samples.data());
    for (int i = 0; i < frames * channels; ++i)
        samples[i] = value;
    return buffer;
}

// A tone whose samples alternate +amplitude and -amplitude: its rms is the amplitude.
DictationAudioBuffer square(int rate, int channels, int frames, float amplitude)
{
    DictationAudioBuffer buffer = floats(rate, channels, frames, 0);
    auto *samples = reinterpret_cast<float *>(buffer.samples.data());
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel)
            samples[frame * channels + channel] = frame % 2 ? -amplitude : amplitude;
    }
    return buffer;
}

// Every channel gets the same value, so a mix down to mono should keep the amplitude. The phase
// starts at zero in each call.
DictationAudioBuffer sine(int rate, int channels, int frames, double frequency, float amplitude)
{
    DictationAudioBuffer buffer = floats(rate, channels, frames, 0);
    auto *samples = reinterpret_cast<float *>(buffer.samples.data());
    for (int frame = 0; frame < frames; ++frame) {
        const auto value = float(amplitude * std::sin(2 * M_PI * frequency * frame / rate));
        for (int channel = 0; channel < channels; ++channel)
            samples[frame * channels + channel] = value;
    }
    return buffer;
}

// Only for 16-bit buffers. Samples are widened to int before abs, so -32768 gives 32768, which a
// 16-bit value could not hold.
int peak(const DictationAudioBuffer &buffer)
{
    const auto *samples = reinterpret_cast<const qint16 *>(buffer.samples.constData());
    int loudest = 0;
    for (qsizetype i = 0; i < buffer.samples.size() / 2; ++i)
        loudest = std::max(loudest, std::abs(int(samples[i])));
    return loudest;
}

} // namespace

class DictationAudioTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levelOfABuffer_data()
    {
        QTest::addColumn<DictationAudioBuffer>("buffer");
        QTest::addColumn<double>("level");
        QTest::newRow("silence") << floats(48000, 1, 4096, 0) << 0.0;
        // This row and the next fix a scale that is linear in decibels: 20 dB are worth 0.5, so 0
        // lies at -50 dBFS and 1 at -10. Amplitude 0.5 is about -6 dBFS and is capped at 1; 0.001
        // is -60 and is held at 0.
        QTest::newRow("-40 dBFS") << square(48000, 1, 4096, 0.01f) << 0.25;
        QTest::newRow("-20 dBFS") << square(48000, 1, 4096, 0.1f) << 0.75;
        QTest::newRow("loud") << square(48000, 1, 4096, 0.5f) << 1.0;
        QTest::newRow("below the floor") << square(48000, 1, 4096, 0.001f) << 0.0;
        // Only the first channel counts: a quiet left channel beside a loud right one.
        DictationAudioBuffer stereo = square(48000, 2, 4096, 0.01f);
        auto *samples = reinterpret_cast<float *>(stereo.samples.data());
        // Overwrites the right channel only. A level taken over both channels would come out far
        // above the expected 0.25.
        for (int frame = 0; frame < 4096; ++frame)
            samples[frame * 2 + 1] = 0.9f;
        QTest::newRow("channel 0 only") << stereo << 0.25;
    }
    void levelOfABuffer()
    {
        QFETCH(DictationAudioBuffer, buffer);
        QFETCH(double, level);
        const auto measured = DictationMeter::level(buffer);
        // An empty result means "not measurable", which differs from the 0.0 of silence, so it is
        // ruled out before the value is read.
        QVERIFY(measured);
        QVERIFY2(std::abs(*measured - level) < 1e-3, qPrintable(QString::number(*measured)));
    }

    void buffersWithoutFloatsOrFramesHaveNoLevel()
    {
        QVERIFY(!DictationMeter::level(floats(48000, 1, 0, 0)));
        // Has frames enough, so only its integer sample type can be the reason for getting no
        // level.
        DictationAudioBuffer integers { engineFormat, QByteArray(3200, '\x10') };
        QVERIFY(!DictationMeter::level(integers));
    }

    void meterReportsAtMostOncePerInterval()
    {
        DictationMeter meter;
        const DictationAudioBuffer loud = square(48000, 1, 1024, 0.1f);
        QVERIFY(meter.measure(loud, 100.0));
        QVERIFY(!meter.measure(loud, 100.05));
        // Counted from the report at 100.0, this is 0.09 s. Had the refused call at 100.05
        // restarted the window, only 0.04 s would have passed, less than the 0.05 already found
        // too short.
        QVERIFY(meter.measure(loud, 100.09));
        // A buffer without samples neither reports nor restarts the window.
        QVERIFY(!meter.measure(floats(48000, 1, 0, 0), 100.2));
        // 0.12 s after the last report, but only 0.01 s after the empty buffer, so this fails if
        // the empty one restarts the window.
        QVERIFY(meter.measure(loud, 100.21));
    }

    void outputCapacity_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("capacity");
        // The resampled length rounded up, plus 16 spare frames: 4096 * 16000 / 48000 = 1365.3, so
        // 1366 + 16 = 1382. With no frames the 16 remain.
        QTest::newRow("48 kHz") << 4096 << 48000 << 1382;
        QTest::newRow("44.1 kHz") << 4096 << 44100 << 1503;
        QTest::newRow("16 kHz") << 4096 << 16000 << 4112;
        QTest::newRow("no frames") << 0 << 48000 << 16;
    }
    void outputCapacity()
    {
        QFETCH(int, frames);
        QFETCH(int, rate);
        QFETCH(int, capacity);
        QCOMPARE(DictationConverter::outputCapacity(frames, rate, 16000), capacity);
    }

    void bufferInTheOutputFormatPassesUnchanged()
    {
        DictationConverter converter(engineFormat);
        const DictationAudioBuffer buffer { engineFormat, QByteArray(3200, '\x10') };
        const auto converted = converter.convert(buffer);
        QVERIFY(converted);
        QCOMPARE(converted->samples.constData(), buffer.samples.constData());
        // Input that already has the engine's format must skip the resampler altogether.
        QCOMPARE(converter.resamplersMade(), 0);
    }

    void microphoneFormatsBecomeEngineAudio_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("48 kHz stereo") << 48000 << 2;
        QTest::newRow("44.1 kHz mono") << 44100 << 1;
        // The rate already fits and only the sample type differs, yet this goes through a
        // resampler as well.
        QTest::newRow("16 kHz float") << 16000 << 1;
        QTest::newRow("22.05 kHz stereo") << 22050 << 2;
    }
    void microphoneFormatsBecomeEngineAudio()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        DictationConverter converter(engineFormat);
        // One second of a 440 Hz tone at half scale, in microphone-sized buffers.
        qsizetype frames = 0;
        int loudest = 0;
        for (int at = 0; at < rate; at += 4096) {
            // The last buffer holds what is left: at 48000 Hz eleven full buffers make 45056
            // frames, and 2944 remain.
            const auto converted = converter.convert(sine(rate, channels, std::min(4096, rate - at), 440, 0.5f));
            // A buffer may yield no output by itself; the total checked after the loop shows
            // whether too much went missing.
            if (!converted)
                continue;
            QCOMPARE(converted->format, engineFormat);
            frames += converted->frameCount();
            loudest = std::max(loudest, peak(*converted));
        }
        // One resampler has to serve the whole stream, since a new one for each buffer would lose
        // the frames the filter holds back.
        QCOMPARE(converter.resamplersMade(), 1);
        // The filter holds back a few frames; the tone keeps its loudness through the channel mix.
        QVERIFY2(frames > 15800 && frames <= 16000, qPrintable(QString::number(frames)));
        // Half scale in 16 bits is about 16384; the bounds leave room for ripple from the filter.
        QVERIFY2(loudest > 14000 && loudest < 18500, qPrintable(QString::number(loudest)));
    }

    void anotherInputFormatMakesANewResampler()
    {
        DictationConverter converter(engineFormat);
        QVERIFY(converter.convert(sine(48000, 2, 4096, 440, 0.5f)));
        QVERIFY(converter.convert(sine(48000, 2, 4096, 440, 0.5f)));
        QCOMPARE(converter.resamplersMade(), 1);
        // The stream moved to a source with another rate.
        const auto moved = converter.convert(sine(44100, 1, 4096, 440, 0.5f));
        QVERIFY(moved);
        QCOMPARE(converter.resamplersMade(), 2);
        // Callers can size their output by outputCapacity(), so the converter must stay within it,
        // here 1503 frames.
        QVERIFY(moved->frameCount() <= DictationConverter::outputCapacity(4096, 44100, 16000));
    }

    void unusableInputGivesNothing()
    {
        DictationConverter converter(engineFormat);
        // The data is there, 8 stereo frames, but a rate of zero allows no conversion ratio.
        QVERIFY(!converter.convert({ { 0, 2, DictationSampleType::float32 }, QByteArray(64, '\0') }));
        QVERIFY(!converter.convert(floats(48000, 1, 0, 0)));
    }
};

QTEST_GUILESS_MAIN(DictationAudioTest)
#include "tst_dictationaudio.moc"
