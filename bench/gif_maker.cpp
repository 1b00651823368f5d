// Turning a 1920 × 1080 GIF take's movie (15 frames a second, a window moving over a desktop) into
// an 800-pixel-wide GIF: the whole GIF maker (decode, scale, encode) beside our encoder alone on the
// same decoded frames, and the maker's peak memory for takes of 10 and 30 seconds, which should be
// the same.
//
// Usage: bench_gif_maker
// (internally also: bench_gif_maker --make <movie>)

#include "Framewright/Recording/GIFMaker.h"
#include "FramewrightCore/Gif/GIFEncoder.h"
#include "FramewrightCore/Recording/RecordingOutputSize.h"
#include "Measure.h"
#include "Platform/Media/MovieFrameReader.h"
#include "Platform/Media/MovieWriter.h"
#include "SyntheticDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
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
    QGuiApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    // CPU seconds beside the wall clock: on a busy machine the maker's threads wait for cores, and the
    // processor time tells what it costs whatever the load.
    std::printf("%-44s %10s %10s %10s\n", "1920x1080 take at 15 fps to an 800-wide GIF", "seconds", "cpu s", "peak MB");
    for (const int length : { 10, 30 }) {
        const QString movie = writeTake(dir, length);
        if (movie.isEmpty()) {
            std::printf("could not write the %d s take\n", length);
            return 1;
        }
        const Measure::Run make = Measure::median(self, { self, QStringLiteral("--make"), movie }, 3);
        std::printf("%-44s %10.2f %10.2f %10.1f%s\n", qPrintable(QStringLiteral("GIF maker, %1 s take").arg(length)),
            make.wallSeconds, make.cpuSeconds, make.peakMegabytes, make.ok ? "" : " (failed)");
        if (length == 30) {
            const double encoder = encoderSeconds(dir, movie);
            std::printf("%-44s %10.2f %10s %10s\n", "GIFEncoder alone on the decoded frames, 30 s", encoder, "-", "-");
            std::printf("%-44s %10.2f\n", "ratio maker / encoder", make.wallSeconds / encoder);
        }
        QFile::remove(movie);
        QFile::remove(GIFMaker::gifPath(movie));
    }
    return 0;
}
