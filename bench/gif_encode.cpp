// Encoding a 150-frame, 800-pixel-wide screen recording (a window moving over a desktop, then resting,
// then moving again) to GIF: our encoder beside ffmpeg's palettegen/paletteuse and gifsicle, with
// time, peak memory, size and PSNR against the source frames.
//
// Usage: bench_gif_encode
// (internally also: bench_gif_encode --encode <frames.rgba> <out.gif> <width> <height> <count> <fps> <quality>)

#include "FramewrightCore/Gif/GIFEncoder.h"
#include "Measure.h"
#include "SyntheticDesktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Half of the 1600 × 900 picture on each axis, so the scaling keeps its shape. 150 frames at 15 a
// second make 10 seconds.
constexpr int kWidth = 800;
constexpr int kHeight = 450;
constexpr int kFrames = 150;
constexpr int kFps = 15;

// Where the moving window stands in frame i (in the 1600 × 900 picture before scaling).
QPoint windowPosition(int i)
{
    // The glide out ends in frame 59 at (700 + 354, 300 + 118) = (1054, 418).
    if (i < 60)
        return QPoint(700 + i * 6, 300 + i * 2);
    // Frames 60 to 99 repeat that last position. The call recurses only once, since 59 takes the
    // branch above.
    if (i < 100)
        return windowPosition(59);
    // The way back starts from the resting place with its first step already taken: frame 100
    // stands at (1045, 414) and frame 149 at (604, 218).
    return windowPosition(59) - QPoint((i - 99) * 9, (i - 99) * 4);
}

// Frames as a recording shows them: drawn at twice the size and scaled down smoothly, so edges and
// text carry the in-between colours of a real scaled capture. A caret blinks while the window rests.
std::vector<QImage> recordingFrames()
{
    // The desktop and the window are each drawn once and only put together per frame, so the
    // window's pixels are the same in every frame before scaling.
    QImage desktop(1600, 900, QImage::Format_RGB32);
    {
        QPainter painter(&desktop);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient wallpaper(0, 0, 1600, 900);
        wallpaper.setColorAt(0, QColor(0x2c, 0x3e, 0x50));
        wallpaper.setColorAt(1, QColor(0x6d, 0x5b, 0x97));
        painter.fillRect(desktop.rect(), wallpaper);
        SyntheticDesktop::drawWindow(painter, QRect(40, 40, 1000, 780), QStringLiteral("Notes"), false, 10);
    }
    // Transparent, so that the desktop shows through wherever the window drawing leaves the margin
    // empty.
    QImage window(620, 420, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::transparent);
    {
        QPainter painter(&window);
        painter.setRenderHint(QPainter::Antialiasing);
        SyntheticDesktop::drawWindow(painter, QRect(10, 4, 600, 400), QStringLiteral("Viewer"), true, 40);
        painter.drawImage(QPoint(10 + 360, 4 + 56), SyntheticDesktop::photo(240, 344, 9));
    }
    std::vector<QImage> frames;
    for (int i = 0; i < kFrames; ++i) {
        // Shares the desktop's pixels until the painter writes; the copy then detaches and the
        // desktop stays clean for the next frame.
        QImage full = desktop;
        QPainter painter(&full);
        painter.drawImage(windowPosition(i), window);
        // The caret switches every 8 frames: off in 60 to 63, on in 64 to 71, off in 72 to 79, and
        // so on to 99. It stands on the desktop's own window, clear of the resting one, and is the
        // only thing that changes during the rest.
        if (i >= 60 && i < 100 && (i / 8) % 2 == 0)
            painter.fillRect(QRect(420, 122, 3, 26), Qt::black);
        // The painter has to let go of the picture before it is scaled.
        painter.end();
        // RGBA byte order is what the raw file, the encoder's child process, ffmpeg's input option
        // and psnr() all count on.
        frames.push_back(full.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGBA8888));
    }
    return frames;
}

// The --encode mode, with the process's exit code as its result. It reads one frame at a time into
// a single buffer, so the whole recording is never held in memory and does not swell the measured
// peak.
int encodeChild(const QStringList &arguments)
{
    const QString input = arguments.at(2);
    const QString output = arguments.at(3);
    const int width = arguments.at(4).toInt();
    const int height = arguments.at(5).toInt();
    const int count = arguments.at(6).toInt();
    // Seconds each frame is shown: 15 frames a second give about 0.067.
    const double delay = 1.0 / arguments.at(7).toDouble();
    const double quality = arguments.at(8).toDouble();
    FILE *source = std::fopen(QFile::encodeName(input).constData(), "rb");
    if (!source)
        return 1;
    auto encoder = GIFEncoder::create(output, width, height, GIFEncoderOptions(true, quality));
    if (!encoder)
        return 1;
    std::vector<quint8> frame(size_t(width) * size_t(height) * 4);
    for (int i = 0; i < count; ++i) {
        // A short read means the file holds fewer frames than the count promised, and the run
        // fails rather than encoding a partly filled buffer.
        if (std::fread(frame.data(), 1, frame.size(), source) != frame.size())
            return 1;
        // Both add() and finish() give something that tests true on failure.
        if (encoder->add(frame, delay))
            return 1;
    }
    std::fclose(source);
    return encoder->finish() ? 1 : 0;
}

// PSNR of a GIF against the source frames, each source frame compared with the GIF frame shown at
// the middle of its display time (merged frames stand for all the source frames they replace).
double psnr(const QString &gif, const std::vector<QImage> &source)
{
    QImageReader reader(gif, "gif");
    std::vector<QImage> shown;
    std::vector<double> ends; // in seconds
    double time = 0;
    for (;;) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        // At least 10 ms per frame, so the end times rise strictly even when a delay is reported
        // as zero.
        time += std::max(reader.nextImageDelay(), 10) / 1000.0;
        shown.push_back(image.convertToFormat(QImage::Format_RGBA8888));
        ends.push_back(time);
    }
    // A missing or unreadable GIF yields no frames and scores 0.
    if (shown.empty())
        return 0;
    double squared = 0;
    size_t current = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const double middle = (double(i) + 0.5) / kFps;
        // Both timelines only move forward, so one pass is enough. If the first GIF frame ends at
        // 0.07 s, source frame 0 (middle 0.033 s) is compared with it and source frame 1 (middle
        // 0.1 s) moves on to the next. The last GIF frame stands for whatever remains.
        while (current + 1 < shown.size() && ends[current] <= middle)
            ++current;
        const QImage &a = shown[current];
        const QImage &b = source[i];
        // Reads kWidth × kHeight pixels from both pictures, so the GIF must have the source's
        // size.
        for (int y = 0; y < kHeight; ++y) {
            const uchar *p = a.constScanLine(y);
            const uchar *q = b.constScanLine(y);
            for (int x = 0; x < kWidth * 4; ++x) {
                // Alpha is left out, which is why the mean below divides by three channels.
                if (x % 4 == 3)
                    continue;
                const double d = double(p[x]) - double(q[x]);
                squared += d * d;
            }
        }
    }
    const double mse = squared / (double(source.size()) * kWidth * kHeight * 3);
    // A mean squared error of 65.025 gives 10 * log10(1000) = 30 dB. Identical pictures would
    // divide by zero and get 99 instead.
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// One line of the printed table; the verdict at the end compares these same values.
struct Row
{
    QString name;
    Measure::Run run;
    qint64 bytes = 0;
    double psnr = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // The benchmark starts itself again for measuring and for encoding. Both modes are handled
    // before the application object and the frames are made, so their cost stays out of the child
    // processes.
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    // Nine arguments: the program, --encode and its seven values, which encodeChild() reads by
    // position.
    if (argc == 9 && QByteArray(argv[1]) == "--encode") {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return encodeChild(arguments);
    }
    QGuiApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    const std::vector<QImage> frames = recordingFrames();
    const QString raw = dir.filePath(QStringLiteral("frames.rgba"));
    {
        // The block closes the file, and so flushes it, before any child process reads it.
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        // A line of 800 × 4 bytes needs no padding, so each frame is written as exactly 1,440,000
        // bytes, the size the readers step by.
        for (const QImage &frame : frames)
            file.write(reinterpret_cast<const char *>(frame.constBits()), frame.sizeInBytes());
    }
    const QString size = QStringLiteral("%1x%2").arg(kWidth).arg(kHeight);
    std::vector<Row> rows;

    // The default quality must stay first: the exit code is taken from the front row.
    for (const double quality : { GIFEncoderOptions::defaultQuality, 0.9, 1.0 }) {
        const QString ours = dir.filePath(QStringLiteral("ours-%1.gif").arg(quality));
        const Measure::Run run = Measure::median(self,
            { self, QStringLiteral("--encode"), raw, ours, QString::number(kWidth), QString::number(kHeight),
                QString::number(kFrames), QString::number(kFps), QString::number(quality) },
            3);
        rows.push_back({ QStringLiteral("GIFEncoder (ours), quality %1").arg(quality), run, Measure::fileSize(ours),
            psnr(ours, frames) });
    }

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffmpegOut = dir.filePath(QStringLiteral("ffmpeg.gif"));
    if (!ffmpeg.isEmpty()) {
        // The size, rate and pixel format come before -i because they describe the raw input,
        // which has no header. The filter splits the stream: one branch yields the palette, the
        // other is drawn with it.
        const Measure::Run run = Measure::median(self,
            { ffmpeg, QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgba"), QStringLiteral("-s"),
                size, QStringLiteral("-r"), QString::number(kFps), QStringLiteral("-i"), raw,
                QStringLiteral("-filter_complex"), QStringLiteral("[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse"),
                ffmpegOut },
            3);
        rows.push_back({ QStringLiteral("ffmpeg palettegen+paletteuse"), run, Measure::fileSize(ffmpegOut),
            psnr(ffmpegOut, frames) });
    }
    const QString gifsicle = QStandardPaths::findExecutable(QStringLiteral("gifsicle"));
    // Works on ffmpeg's GIF, so it has to come after that run and is skipped when the file is not
    // there.
    if (!gifsicle.isEmpty() && QFile::exists(ffmpegOut)) {
        const QString out = dir.filePath(QStringLiteral("gifsicle.gif"));
        const Measure::Run run
            = Measure::median(self, { gifsicle, QStringLiteral("-O3"), ffmpegOut, QStringLiteral("-o"), out }, 3);
        rows.push_back(
            { QStringLiteral("gifsicle -O3 of ffmpeg's GIF"), run, Measure::fileSize(out), psnr(out, frames) });
    }

    std::printf("GIF encode of %d frames of %d x %d at %d fps (median of 3 runs, each a separate process)\n", kFrames,
        kWidth, kHeight, kFps);
    std::printf("%-32s %8s %8s %9s %8s %8s\n", "encoder", "wall s", "CPU s", "peak MB", "MB", "PSNR dB");
    for (const Row &row : rows)
        std::printf("%-32s %8.2f %8.2f %9.1f %8.2f %8.2f\n", qPrintable(row.name), row.run.wallSeconds,
            row.run.cpuSeconds, row.run.peakMegabytes, double(row.bytes) / 1e6, row.psnr);
    std::printf("gifsicle's row counts only its own pass over ffmpeg's file.\n");
    std::printf("target: no larger than ffmpeg's file at no lower PSNR, in at most half its time\n");
    // Our rows come first, one per quality; the program encodes at the default quality.
    const auto peer = std::find_if(
        rows.begin(), rows.end(), [](const Row &row) { return row.name.startsWith(QLatin1String("ffmpeg")); });
    // Without a usable ffmpeg row there is nothing to compare with; the table above is still
    // printed.
    if (peer == rows.end() || !peer->run.ok) {
        std::printf("  no verdict: ffmpeg is not installed or failed\n");
    } else {
        // Stops at ffmpeg's row, which leaves out gifsicle's row behind it.
        for (auto row = rows.begin(); row != peer; ++row) {
            const bool smaller = row->bytes <= peer->bytes;
            const bool sharper = row->psnr >= peer->psnr;
            const bool quicker = row->run.wallSeconds <= peer->run.wallSeconds / 2;
            QStringList missed;
            // Each missed goal adds its own figure: 1.2 MB against 1.0 MB reads "file 20 %
            // larger".
            if (!smaller)
                missed << QStringLiteral("file %1 % larger")
                              .arg(100.0 * (double(row->bytes) / double(peer->bytes) - 1), 0, 'f', 0);
            if (!sharper)
                missed << QStringLiteral("PSNR %1 dB lower").arg(peer->psnr - row->psnr, 0, 'f', 2);
            if (!quicker)
                missed
                    << QStringLiteral("time %1x ffmpeg's").arg(row->run.wallSeconds / peer->run.wallSeconds, 0, 'f', 2);
            // A failed run counts as not met even when none of the three comparisons missed.
            std::printf("  %-32s %s%s\n", qPrintable(row->name), row->run.ok && missed.isEmpty() ? "met" : "NOT met",
                missed.isEmpty() ? "" : qPrintable(QStringLiteral(": ") + missed.join(QStringLiteral(", "))));
        }
    }
    // The exit code tells whether the default-quality run worked, not whether the target was met.
    return rows.front().run.ok ? 0 : 1;
}
