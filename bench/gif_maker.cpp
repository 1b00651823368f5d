// Turning a 1920 × 1080 GIF take's movie (15 frames a second, a window moving over a desktop) into
// an 800-pixel-wide GIF: the whole GIF maker (decode, scale, encode) beside our encoder alone on the
// same decoded frames, both timed in this process in turn, and the maker's processor time and peak
// memory in a process of its own for takes of 10 and 30 seconds, whose memory should be the same.
// The reading side alone (decoding and scaling on one thread) shows what the maker overlaps with its
// encoding.
//
// Usage: bench_gif_maker
// (internally also: bench_gif_maker --make <movie>, --read <movie>; and, to keep a take for a
// profiler: bench_gif_maker --take <movie> <seconds>)

#include "Framewright/Recording/GIFMaker.h"
#include "FramewrightCore/Gif/GIFEncoder.h"
#include "FramewrightCore/Recording/RecordingOutputSize.h"
#include "Measure.h"
#include "Platform/Media/MovieFrameReader.h"
#include "Platform/Media/MovieWriter.h"
#include "SyntheticDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFps = 15;

RecordingSettings settings()
{
    RecordingSettings s;
    s.gifWidth = 800;
    s.gifFPS = kFps;
    return s;
}

// A take of the given length: a window gliding over a desktop, resting now and then.
QString writeTake(const QTemporaryDir &dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("Framewright-%1s.mp4").arg(seconds));
    QImage desktop(1920, 1080, QImage::Format_RGB32);
    {
        QPainter painter(&desktop);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient wallpaper(0, 0, 1920, 1080);
        wallpaper.setColorAt(0, QColor(0x2c, 0x3e, 0x50));
        wallpaper.setColorAt(1, QColor(0x6d, 0x5b, 0x97));
        painter.fillRect(desktop.rect(), wallpaper);
        SyntheticDesktop::drawWindow(painter, QRect(40, 40, 1100, 900), QStringLiteral("Notes"), false, 10);
    }
    QImage window(620, 420, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::transparent);
    {
        QPainter painter(&window);
        SyntheticDesktop::drawWindow(painter, QRect(10, 4, 600, 400), QStringLiteral("Viewer"), true, 40);
        painter.drawImage(QPoint(370, 60), SyntheticDesktop::photo(240, 344, 9));
    }
    MovieWriter::Setup setup;
    setup.path = path;
    setup.size = QSize(1920, 1080);
    setup.fps = kFps;
    setup.videoBitRate = 8000000;
    QString error;
    std::unique_ptr<MovieWriter> writer = MovieWriter::create(setup, &error);
    if (!writer)
        return {};
    for (int i = 0; i < seconds * kFps; ++i) {
        QImage frame = desktop;
        QPainter painter(&frame);
        const int phase = i % 90;
        const int step = phase < 60 ? phase : 60;
        painter.drawImage(QPoint(600 + step * 8, 200 + step * 3), window);
        painter.end();
        if (!writer->writeFrame(frame, i, &error))
            return {};
    }
    return writer->finish(&error) ? path : QString();
}

// Our encoder alone: the frames are decoded and scaled outside the timed part.
double encoderSeconds(const QTemporaryDir &dir, const QString &movie)
{
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(movie);
    if (!reader)
        return -1;
    const QSize size = RecordingOutputSize::gif(reader->naturalSize(), 800);
    auto encoder = GIFEncoder::create(dir.filePath(QStringLiteral("encoder-only.gif")), size.width(), size.height(),
        GIFEncoderOptions(true, RecordingSettings().gifQuality));
    std::vector<quint8> frame(size_t(size.width()) * size_t(size.height()) * 4);
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    double seconds = 0;
    while (reader->next(size, frame, &seconds) != MovieFrameReader::Step::end) {
        timer.start();
        if (encoder->add(frame, 1.0 / kFps))
            return -1;
        nanoseconds += timer.nsecsElapsed();
    }
    timer.start();
    if (encoder->finish())
        return -1;
    nanoseconds += timer.nsecsElapsed();
    return double(nanoseconds) / 1e9;
}

// The maker's reading side alone: every frame decoded and scaled, nothing encoded.
int readAll(const QString &movie)
{
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(movie);
    if (!reader)
        return 1;
    const QSize size = RecordingOutputSize::gif(reader->naturalSize(), 800);
    std::vector<quint8> frame(size_t(size.width()) * size_t(size.height()) * 4);
    double seconds = 0;
    for (;;) {
        const MovieFrameReader::Step step = reader->next(size, frame, &seconds);
        if (step == MovieFrameReader::Step::end)
            return 0;
        if (step == MovieFrameReader::Step::failed)
            return 1;
    }
}

double makerSeconds(const QString &movie)
{
    QElapsedTimer timer;
    timer.start();
    const GIFMaker::Result result = GIFMaker::make(movie, settings());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(GIFMaker::gifPath(movie));
    return std::holds_alternative<QString>(result) ? seconds : -1;
}

// The machine is shared: every figure goes with the load it was taken under.
QString load()
{
    double averages[3] = {};
    return getloadavg(averages, 3) == 3 ? QString::number(averages[0], 'f', 1) : QStringLiteral("?");
}

} // namespace

int main(int argc, char **argv)
{
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    if (argc == 3 && QByteArray(argv[1]) == "--make") {
        QCoreApplication app(argc, argv);
        const GIFMaker::Result result = GIFMaker::make(QString::fromLocal8Bit(argv[2]), settings());
        return std::holds_alternative<QString>(result) ? 0 : 1;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--read")
        return readAll(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--take") {
        QGuiApplication app(argc, argv);
        QTemporaryDir dir;
        const QString movie = writeTake(dir, QByteArray(argv[3]).toInt());
        return !movie.isEmpty() && QFile::rename(movie, QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath())
            ? 0
            : 1;
    }
    QGuiApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    // CPU seconds beside the wall clock: on a busy machine the maker's threads wait for cores, and the
    // processor time tells what it costs whatever the load.
    std::printf("load average at the start: %s\n", qPrintable(load()));
    std::printf("%-48s %10s %10s %10s\n", "1920x1080 take at 15 fps to an 800-wide GIF", "seconds", "cpu s", "peak MB");
    const auto row = [](const QString &name, const Measure::Run &run) {
        std::printf("%-48s %10.2f %10.2f %10.1f%s\n", qPrintable(name), run.wallSeconds, run.cpuSeconds,
            run.peakMegabytes, run.ok ? "" : " (failed)");
    };
    std::vector<double> peaks; // MB, the 10 s take's and the 30 s take's
    for (const int length : { 10, 30 }) {
        const QString movie = writeTake(dir, length);
        if (movie.isEmpty()) {
            std::printf("could not write the %d s take\n", length);
            return 1;
        }
        const Measure::Run made = Measure::median(self, { self, QStringLiteral("--make"), movie }, 3);
        row(QStringLiteral("GIF maker, %1 s take, own process").arg(length), made);
        peaks.push_back(made.ok ? made.peakMegabytes : -1);
        if (length == 30) {
            row(QStringLiteral("Reading side alone (decode, scale), own process"),
                Measure::median(self, { self, QStringLiteral("--read"), movie }, 3));
            // In turn, so that both share the machine's moods alike; a process's start is no part of either.
            std::vector<double> maker;
            std::vector<double> encoder;
            for (int i = 0; i < 3; ++i) {
                maker.push_back(makerSeconds(movie));
                encoder.push_back(encoderSeconds(dir, movie));
            }
            std::printf("%-48s %10.2f\n", "GIF maker, 30 s take, in this process", Measure::median(maker));
            std::printf("%-48s %10.2f\n", "GIFEncoder alone on the decoded frames, 30 s", Measure::median(encoder));
            const double ratio = Measure::median(maker) / Measure::median(encoder);
            std::printf("%-48s %10.2f  target 1.2 at most: %s\n", "ratio maker / encoder", ratio,
                Measure::median(maker) > 0 && Measure::median(encoder) > 0 && ratio <= 1.2 ? "met" : "NOT met");
        }
        QFile::remove(movie);
        QFile::remove(GIFMaker::gifPath(movie));
    }
    // The maker streams: a take three times as long holds no more frames at once.
    const bool level = peaks[0] > 0 && peaks[1] > 0 && peaks[1] <= peaks[0] * 1.1;
    std::printf("%-48s %10.2f  target 1.1 at most: %s\n", "peak memory, 30 s take / 10 s take",
        peaks[0] > 0 ? peaks[1] / peaks[0] : 0.0, level ? "met" : "NOT met");
    std::printf("load average at the end: %s\n", qPrintable(load()));
    return 0;
}
