// PocketSphinx dictation on one core: how long decoding takes as a share of the speech's length (the
// engine keeps up with a microphone while this stays well below 1), and how long after the end of
// speech the final text arrives when the audio comes in at the microphone's pace.
//
// Usage: bench_dictation_decode [16 kHz mono 16-bit raw speech]   (default: pocketsphinx-testdata's
// "go forward ten meters")

#include "Platform/Speech/PocketSphinxDictation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <sched.h>

namespace {

constexpr int sampleRate = 16000;
constexpr qsizetype chunkBytes = 2730; // about what one microphone fragment gives after conversion
constexpr double decodeShareTarget = 0.50; // decoding on one core within half the speech's length

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

struct Run
{
    PocketSphinxDictation engine;
    bool started = false;
    bool finished = false;
    QElapsedTimer clock;
    qint64 finalAtMs = -1;
    QString finalText;

    Run()
    {
        QObject::connect(&engine, &DictationEngine::started, [this] { started = true; });
        QObject::connect(&engine, &DictationEngine::finished, [this] { finished = true; });
        QObject::connect(&engine, &DictationEngine::textRecognized, [this](const QString &text, bool isFinal) {
            if (isFinal && finalAtMs < 0) {
                finalAtMs = clock.elapsed();
                finalText = text;
            }
        });
        engine.start();
        waitFor([this] { return started; }, 60000);
        clock.start();
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Every thread of the process, the decoder included, on one core.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);

    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray speech = file.readAll();
    const double seconds = double(speech.size()) / 2 / sampleRate;
    const QByteArray silence(sampleRate * 2, '\0');
    const DictationAudioFormat format { sampleRate, 1, DictationSampleType::int16 };

    // All audio at once: the decoder runs flat out until the final text.
    double decodeSeconds = 0;
    {
        Run run;
        for (qsizetype at = 0; at < speech.size(); at += chunkBytes)
            run.engine.append({ format, speech.mid(at, chunkBytes) });
        // The silence after the words lets the decoder end the utterance by itself; finish() would give
        // up after its limit.
        run.engine.append({ format, silence });
        waitFor([&] { return run.finalAtMs >= 0; }, 120000);
        decodeSeconds = run.finalAtMs / 1000.0;
        run.engine.cancel();
        waitFor([&] { return run.finished; }, 10000);
        std::printf("text: %s\n", qPrintable(run.finalText));
    }

    // At the microphone's pace: the delay between the last word's audio and the final text.
    double latencySeconds = -1;
    {
        Run run;
        const QByteArray audio = speech + silence + silence;
        qint64 speechEndMs = 0;
        for (qsizetype at = 0; at < audio.size(); at += chunkBytes) {
            const qint64 dueMs = qint64(1000.0 * at / 2 / sampleRate);
            waitFor([&] { return run.clock.elapsed() >= dueMs; }, 1000);
            run.engine.append({ format, audio.mid(at, chunkBytes) });
            if (at + chunkBytes >= speech.size() && speechEndMs == 0)
                speechEndMs = run.clock.elapsed();
            if (run.finalAtMs >= 0)
                break;
        }
        waitFor([&] { return run.finalAtMs >= 0; }, 10000);
        if (run.finalAtMs >= 0)
            latencySeconds = (run.finalAtMs - speechEndMs) / 1000.0;
        run.engine.cancel();
        waitFor([&] { return run.finished; }, 10000);
    }

    std::printf("%-44s %8s\n", "measure", "value");
    std::printf("%-44s %8.2f s\n", "speech length", seconds);
    std::printf("%-44s %8.2f s\n", "decoding on one core", decodeSeconds);
    const double share = decodeSeconds / seconds;
    std::printf("%-44s %8.2f (target <= %.2f) %s\n", "decoding as a share of the length", share, decodeShareTarget,
        decodeSeconds > 0 && share <= decodeShareTarget ? "met" : "NOT met");
    std::printf("%-44s %8.2f s\n", "end of speech to final text, live pace", latencySeconds);
    return 0;
}
