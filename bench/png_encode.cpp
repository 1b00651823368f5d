// Encoding a 4K desktop screenshot to PNG: our writer beside Qt's, ffmpeg's and ImageMagick's.
//
// Usage: bench_png_encode [picture]   (without a picture, a synthetic 3840 × 2160 desktop is drawn)

#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "Measure.h"
#include "SyntheticDesktop.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <thread>

namespace {

struct Timing
{
    double median = 0; // wall seconds
    double best = 0;
    double cpu = 0; // CPU seconds of the median run, all threads together
};

struct Row
{
    QString name;
    Timing timing;
    qint64 bytes = 0;
    QString note;
};

// User plus system time of this process, its threads included but not its child processes. It
// therefore serves the in-process encoders; the figures of ffmpeg and convert come from Measure.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// `times` runs of an in-process encode, and its output.
Timing timeRuns(int times, const std::function<QByteArray()> &encode, QByteArray *output)
{
    // Kept as pairs so that sorting by wall time carries each run's CPU time along.
    std::vector<std::pair<double, double>> runs; // wall, CPU
    for (int i = 0; i < times; ++i) {
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        *output = encode();
        runs.emplace_back(double(timer.nsecsElapsed()) / 1e9, processCpuSeconds() - cpuBefore);
    }
    // Needs at least one run. Seven runs give index 3, three give index 1; an even count would
    // give the upper of the two middle runs. The output is that of the last run, whichever came
    // out as median.
    std::sort(runs.begin(), runs.end());
    return { runs[runs.size() / 2].first, runs.front().first, runs[runs.size() / 2].second };
}

// Takes the middle entry as the median and the first as the best, which holds only for a non-empty
// list sorted by wall time.
Timing timingOf(const std::vector<Measure::Run> &runs)
{
    return { runs[runs.size() / 2].wallSeconds, runs.front().wallSeconds, runs[runs.size() / 2].cpuSeconds };
}

// A quality of -1 leaves the choice to Qt.
QByteArray qtPng(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    // Handled before the application object exists, so a process started just to measure a command
    // needs no display connection.
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    QGuiApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList arguments = app.arguments();
    QImage picture = arguments.size() > 1 ? QImage(arguments.at(1)) : SyntheticDesktop::desktop4K();
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments.value(1)));
        return 1;
    }
    // The encoders get a 32-bit picture whatever format the file had, and this conversion stays
    // outside the timed runs.
    picture = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const int times = 7;
    std::vector<Row> rows;

    QByteArray ours;
    // A failed encode becomes an empty array, which decodes to a null image and so shows up as
    // differing pixels below.
    const Timing oursTiming = timeRuns(
        times, [&] { return ImageEncoder::data(picture, ImageFormat::png, 0.9).value_or(QByteArray()); }, &ours);
    // QImage's comparison also looks at the format, so the decoded image is first brought to the
    // picture's.
    const QImage decoded = QImage::fromData(ours, "png").convertToFormat(picture.format());
    const bool identical = decoded == picture;
    rows.push_back({ QStringLiteral("ImageEncoder (ours)"), oursTiming, ours.size(),
        identical ? QStringLiteral("pixels identical after decoding with Qt") : QStringLiteral("PIXELS DIFFER") });

    QByteArray qtDefault;
    const Timing qtTiming = timeRuns(
        3, [&] { return qtPng(picture, -1); }, &qtDefault);
    rows.push_back({ QStringLiteral("Qt QImageWriter, default"), qtTiming, qtDefault.size(), QString() });
    QByteArray qtFast;
    // Qt maps a quality of 85 to zlib level 1.
    const Timing qtFastTiming = timeRuns(
        3, [&] { return qtPng(picture, 85); }, &qtFast);
    rows.push_back({ QStringLiteral("Qt QImageWriter, zlib level 1"), qtFastTiming, qtFast.size(), QString() });

    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("picture.rgb"));
    {
        // The enclosing block closes the file, which flushes it, before a tool reads it.
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        // Row by row, because QImage pads scan lines to a multiple of 4 bytes and the raw file
        // must not contain the padding: a width of 3841 has 11,523 bytes of pixels in a line of
        // 11,524.
        for (int y = 0; y < rgb.height(); ++y)
            file.write(reinterpret_cast<const char *>(rgb.constScanLine(y)), qint64(rgb.width()) * 3);
    }
    const QString size = QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // A tool that is not installed is left out of the table.
    if (!ffmpeg.isEmpty()) {
        const QString out = dir.filePath(QStringLiteral("ffmpeg.png"));
        // Raw RGB has no header, so size and pixel format must be on the command line.
        const std::vector<Measure::Run> measured = Measure::runs(self,
            { ffmpeg, QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-s"),
                size, QStringLiteral("-i"), raw, QStringLiteral("-c:v"), QStringLiteral("png"),
                QStringLiteral("-frames:v"), QStringLiteral("1"), out },
            3);
        rows.push_back({ QStringLiteral("ffmpeg -c:v png"), timingOf(measured), Measure::fileSize(out),
            QStringLiteral("process, from raw RGB") });
    }
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (!convert.isEmpty()) {
        const QString out = dir.filePath(QStringLiteral("convert.png"));
        const std::vector<Measure::Run> measured = Measure::runs(self,
            { convert, QStringLiteral("-size"), size, QStringLiteral("-depth"), QStringLiteral("8"),
                QStringLiteral("rgb:") + raw, out },
            3);
        rows.push_back({ QStringLiteral("ImageMagick convert"), timingOf(measured), Measure::fileSize(out),
            QStringLiteral("process, from raw RGB") });
    }

    // The zeros stay if the load cannot be read.
    double load[3] = { 0, 0, 0 };
    getloadavg(load, 3);
    std::printf("PNG encode of a %d x %d %s picture (%u hardware threads, load average %.1f)\n", picture.width(),
        picture.height(), arguments.size() > 1 ? "given" : "synthetic desktop", std::thread::hardware_concurrency(),
        load[0]);
    std::printf("%-32s %9s %9s %9s %8s  %s\n", "encoder", "median s", "best s", "CPU s", "MB", "");
    for (const Row &row : rows)
        std::printf("%-32s %9.3f %9.3f %9.3f %8.3f  %s\n", qPrintable(row.name), row.timing.median, row.timing.best,
            row.timing.cpu, double(row.bytes) / 1e6, qPrintable(row.note));
    // For reading beside the table: the exit status depends on the pixels alone, not on time or
    // size.
    std::printf("target: at most 0.200 s and 3.300 MB, pixels identical\n");
    return identical ? 0 : 1;
}
