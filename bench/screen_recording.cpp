// A 10-second recording of a 1920 × 1080 screen at 60 frames a second with the system audio, pinned to
// two cores, beside ffmpeg's own x11grab and libx264 (ultrafast) recording the same moving content in
// the same run. A window counts its frames in black and white blocks many times a second; every frame
// number that reaches a file is a frame captured on time (a late grab filled with a repeat is not).
// Half-way the window flashes as a tone starts (when the sink plays its first sample, not when it is
// asked for), and the onsets of both in the file are compared. Each movie's length is set against its
// take's wall time: ours from the first frame in the movie to the stop, ffmpeg's the -t it was given.
//
// Runs inside the desktop harness:
//   Tests/harness/run-desktop build/release/bin/bench_screen_recording

#include "FrameCounter.h"
#include "Measure.h"
#include "Platform/Recording/ScreenRecordingSession.h"
#include "TonePlayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <xcb/xcb.h>

namespace {

constexpr int seconds = 10;
constexpr int fps = 60;
const QRect flashSquare(300, 20, 200, 200);

// The frame counter over the whole screen, with the flash square.
class CountingScreen : public FrameCounter
{
public:
    CountingScreen() : FrameCounter(QRect(0, 0, 1920, 1080), 4, Qt::WindowStaysOnTopHint) { }
    // Painted and sent to the server at once, not at the next turn of the event loop.
    void flash(bool on)
    {
        m_flash = on;
        update(flashSquare);
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &paintNow);
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            xcb_flush(x11->connection());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintFrame(painter);
        painter.fillRect(flashSquare, m_flash ? Qt::white : Qt::black);
    }

private:
    bool m_flash = false;
};

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

struct Analysis
{
    double length = -1; // seconds: the video stream's duration as the container tells it
    int distinctFrames = 0;
    int frames = 0;
    double flashAt = -1; // seconds into the file
    double toneAt = -1;
    QList<std::pair<double, int>> gaps; // grid slots left without a frame: after which time, how many
};

Analysis analyse(const QString &path)
{
    Analysis a;
    QList<double> times;
    for (const QByteArray &line : run(QStringLiteral("ffprobe"),
             { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path })
                                      .split('\n')) {
        if (!line.trimmed().isEmpty())
            times.append(line.trimmed().toDouble());
    }
    a.length = run(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=duration"), QStringLiteral("-of"),
            QStringLiteral("csv=p=0"), path })
                   .trimmed()
                   .toDouble();
    const int width = 512, height = 240;
    const QByteArray grey = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:v"), QStringLiteral("-vsync"), QStringLiteral("passthrough"), QStringLiteral("-vf"),
            QStringLiteral("crop=%1:%2:0:0").arg(width).arg(height), QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-") });
    for (qsizetype i = 1; i < times.size() && times[i - 1] < seconds; ++i) {
        const int missing = int(std::lround((times[i] - times[i - 1]) * fps)) - 1;
        if (missing > 0)
            a.gaps.append({ times[i - 1], missing });
    }
    QSet<int> numbers;
    const qsizetype frameBytes = width * height;
    for (qsizetype at = 0, index = 0; at + frameBytes <= grey.size(); at += frameBytes, ++index) {
        const auto *pixels = reinterpret_cast<const uchar *>(grey.constData() + at);
        const double time = index < times.size() ? times[index] : -1;
        if (time >= seconds)
            break;
        numbers.insert(FrameCounter::read(pixels, width));
        ++a.frames;
        if (a.flashAt < 0 && pixels[flashSquare.center().y() * width + flashSquare.center().x()] > 128)
            a.flashAt = time;
    }
    a.distinctFrames = int(numbers.size());
    const QByteArray sound = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:a:0?"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
            QStringLiteral("48000"), QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-") });
    const auto *samples = reinterpret_cast<const float *>(sound.constData());
    for (qsizetype i = 0; i < sound.size() / qsizetype(sizeof(float)); ++i) {
        if (std::abs(samples[i]) > 0.05f) {
            a.toneAt = double(i) / 48000;
            break;
        }
    }
    return a;
}

// The recording child: our session on the whole screen for ten seconds, the movie moved to `path`, and
// the take's wall time, from the first frame in the movie to the stop, in seconds to `path`.take.
int record(const QString &path)
{
    RecordingOptions options(RecordingSettings(), RecordingFormat::video, nullptr);
    options.fps = fps;
    options.showCursor = true;
    options.captureSystemAudio = true;
    auto created = ScreenRecordingSession::create({ QRect(0, 0, 1920, 1080), QSize(1920, 1080) }, options, nullptr);
    if (!std::holds_alternative<std::unique_ptr<ScreenRecordingSession>>(created))
        return 2;
    auto session = std::move(std::get<std::unique_ptr<ScreenRecordingSession>>(created));
    int status = 1;
    QElapsedTimer take;
    qint64 takeNs = -1;
    QObject::connect(session.get(), &RecordingSession::began, [&] { take.start(); });
    QObject::connect(session.get(), &RecordingSession::finished, [&](const RecordingSession::Result &result) {
        if (!result.error && QFile::rename(result.path, path))
            status = 0;
        QFile wall(path + QStringLiteral(".take"));
        if (wall.open(QIODevice::WriteOnly))
            wall.write(QByteArray::number(double(takeNs) / 1e9, 'f', 6));
        std::fprintf(stderr, "dropped %lld\n", static_cast<long long>(result.droppedFrames));
        QCoreApplication::quit();
    });
    if (session->start())
        return 3;
    // Half a second over, as ffmpeg's -t below, so that a take whose first grab comes late still
    // fills the ten seconds that are counted. A coarse timer may fire 5 % early, so a precise one.
    QTimer::singleShot(seconds * 1000 + 500, Qt::PreciseTimer, [&] {
        takeNs = take.isValid() ? take.nsecsElapsed() : -1;
        session->stop(false);
    });
    QCoreApplication::exec();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    if (argc == 3 && QByteArray(argv[1]) == "--record") {
        QCoreApplication app(argc, argv);
        return record(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir folder;
    CountingScreen screen;
    screen.show();
    TonePlayer tone;
    const QString display = qEnvironmentVariable("DISPLAY");

    struct Recorder
    {
        QString name;
        QStringList command;
        QString path;
    };
    const QList<Recorder> recorders {
        { QStringLiteral("Lumatrope"),
            { QStringLiteral("taskset"), QStringLiteral("-c"), QStringLiteral("0,1"), self, QStringLiteral("--record"),
                folder.filePath(QStringLiteral("ours.mp4")) },
            folder.filePath(QStringLiteral("ours.mp4")) },
        // The peer records the picture alone. Given a PulseAudio input as well, ffmpeg falls behind on
        // two cores (fewer than 130 of 600 numbers, the rest repeats) and its CPU time is no longer
        // that of a recorder that keeps up. Ours records the system audio besides, so its figure
        // carries that work too.
        { QStringLiteral("ffmpeg x11grab ultrafast"),
            { QStringLiteral("taskset"), QStringLiteral("-c"), QStringLiteral("0,1"), QStringLiteral("ffmpeg"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"),
                QString::number(fps), QStringLiteral("-video_size"), QStringLiteral("1920x1080"), QStringLiteral("-i"),
                display, QStringLiteral("-t"), QString::number(seconds + 0.5), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                folder.filePath(QStringLiteral("ffmpeg.mp4")) },
            folder.filePath(QStringLiteral("ffmpeg.mp4")) },
    };

    std::printf("%-26s %8s %8s %8s %10s %12s\n", "recorder", "frames", "on time", "cpu s", "wall s", "sync ms");
    QList<Analysis> analyses;
    QList<double> cpuSeconds;
    QList<double> syncs;
    QList<std::pair<double, double>> lengths; // the movie's, the take's
    for (const Recorder &recorder : recorders) {
        Measure::Run measured;
        std::atomic<bool> done { false };
        std::thread worker([&] {
            measured = Measure::run(self, recorder.command);
            done = true;
        });
        // Half-way through, the tone, and the flash when the tone is heard.
        bool asked = false;
        QTimer::singleShot(5000, [&] {
            tone.start();
            asked = true;
        });
        bool flashed = false;
        double flashLateMs = 0; // from the tone's onset to the flash on its way to the server
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (asked && !flashed && tone.onsetNs() >= 0 && TonePlayer::nowNs() >= tone.onsetNs()) {
                screen.flash(true);
                flashed = true;
                flashLateMs = double(TonePlayer::nowNs() - tone.onsetNs()) / 1e6;
            }
        }
        if (!tone.isRunning())
            std::printf("    no sound server: the tone was not played\n");
        worker.join();
        const Analysis a = analyse(recorder.path);
        // A flash that left late (this process busy painting the counter) shows the tone early by as
        // much; that is the benchmark's error, not the recorder's.
        const double sync = (a.flashAt >= 0 && a.toneAt >= 0) ? (a.toneAt - a.flashAt) * 1000 + flashLateMs : NAN;
        std::printf("%-26s %8d %8d %8.2f %10.2f %12.1f\n", qPrintable(recorder.name), a.frames, a.distinctFrames,
            measured.cpuSeconds, measured.wallSeconds, sync);
        if (flashed)
            std::printf(
                "    the flash left %.1f ms after the tone's onset (taken out of the sync figure)\n", flashLateMs);
        for (qsizetype i = 0; i < std::min<qsizetype>(a.gaps.size(), 8); ++i)
            std::printf("    %d slot(s) without a frame after %.3f s\n", a.gaps[i].second, a.gaps[i].first);
        std::fflush(stdout);
        QFile wall(recorder.path + QStringLiteral(".take"));
        const double take = wall.open(QIODevice::ReadOnly) ? wall.readAll().toDouble() : seconds + 0.5;
        lengths.append({ a.length, take });
        analyses.append(a);
        cpuSeconds.append(measured.cpuSeconds);
        syncs.append(sync);
        // The next recorder sees the square dark again until its own flash.
        screen.flash(false);
    }

    const int gridSlots = seconds * fps;
    const double frameMs = 1000.0 / fps;
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    std::printf("\n");
    std::printf("frames on time: %d of %d (target at least %d): %s\n", analyses[0].distinctFrames, gridSlots,
        gridSlots - 2, verdict(analyses[0].distinctFrames >= gridSlots - 2));
    std::printf("CPU: %.2f s beside ffmpeg's %.2f s (target no more): %s\n", cpuSeconds[0], cpuSeconds[1],
        verdict(cpuSeconds[0] <= cpuSeconds[1]));
    std::printf("audio against picture: %.1f ms (target within one frame, %.1f ms): %s\n", syncs[0], frameMs,
        verdict(std::abs(syncs[0]) <= frameMs));
    // A take's movie lasts as long as the take did: no time lost at its start or its end, none added.
    const double lengthOff = (lengths[0].first - lengths[0].second) * 1000;
    std::printf("movie length %.3f s against the take's wall time %.3f s (first frame to stop): %+.1f ms (target\n"
                "  within one frame, %.1f ms): %s\n",
        lengths[0].first, lengths[0].second, lengthOff, frameMs,
        verdict(lengths[0].first > 0 && lengths[0].second > 0 && std::abs(lengthOff) <= frameMs));
    std::printf("  ffmpeg's movie %.3f s against the %.3f s it was given (-t): %+.1f ms\n", lengths[1].first,
        lengths[1].second, (lengths[1].first - lengths[1].second) * 1000);
    // Both recorders share two cores with whatever else runs: a busy machine makes every figure partial.
    double load[1] = { 0 };
    if (getloadavg(load, 1) == 1 && load[0] > 1.0)
        std::printf("partial: the machine's load average was %.1f during the run\n", load[0]);
    return 0;
}
