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
#include <functional>
#include <thread>

namespace {

struct Row
{
    QString name;
    double seconds = 0;
    qint64 bytes = 0;
    QString note;
};

// The median wall time of `times` runs of an in-process encode, and its output.
double medianSeconds(int times, const std::function<QByteArray()> &encode, QByteArray *output)
{
    std::vector<double> seconds;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        *output = encode();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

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
    picture = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const int runs = 7;
    std::vector<Row> rows;

    QByteArray ours;
    const double oursSeconds = medianSeconds(
        runs, [&] { return ImageEncoder::data(picture, ImageFormat::png, 0.9).value_or(QByteArray()); }, &ours);
    const QImage decoded = QImage::fromData(ours, "png").convertToFormat(picture.format());
    const bool identical = decoded == picture;
    rows.push_back({ QStringLiteral("ImageEncoder (ours)"), oursSeconds, ours.size(),
        identical ? QStringLiteral("pixels identical after decoding with Qt") : QStringLiteral("PIXELS DIFFER") });

    QByteArray qtDefault;
    const double qtSeconds = medianSeconds(
        3, [&] { return qtPng(picture, -1); }, &qtDefault);
    rows.push_back({ QStringLiteral("Qt QImageWriter, default"), qtSeconds, qtDefault.size(), QString() });
    QByteArray qtFast;
    // Qt maps a quality of 85 to zlib level 1.
    const double qtFastSeconds = medianSeconds(
        3, [&] { return qtPng(picture, 85); }, &qtFast);
    rows.push_back({ QStringLiteral("Qt QImageWriter, zlib level 1"), qtFastSeconds, qtFast.size(), QString() });

    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("picture.rgb"));
    {
        QFile file(raw);
        file.open(QIODevice::WriteOnly);
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < rgb.height(); ++y)
            file.write(reinterpret_cast<const char *>(rgb.constScanLine(y)), qint64(rgb.width()) * 3);
    }
    const QString size = QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (!ffmpeg.isEmpty()) {
        const QString out = dir.filePath(QStringLiteral("ffmpeg.png"));
        const Measure::Run run = Measure::median(self,
            { ffmpeg, QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-s"),
                size, QStringLiteral("-i"), raw, QStringLiteral("-c:v"), QStringLiteral("png"),
                QStringLiteral("-frames:v"), QStringLiteral("1"), out },
            3);
        rows.push_back({ QStringLiteral("ffmpeg -c:v png"), run.wallSeconds, Measure::fileSize(out),
            QStringLiteral("process, from raw RGB") });
    }
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (!convert.isEmpty()) {
        const QString out = dir.filePath(QStringLiteral("convert.png"));
        const Measure::Run run = Measure::median(self,
            { convert, QStringLiteral("-size"), size, QStringLiteral("-depth"), QStringLiteral("8"),
                QStringLiteral("rgb:") + raw, out },
            3);
        rows.push_back({ QStringLiteral("ImageMagick convert"), run.wallSeconds, Measure::fileSize(out),
            QStringLiteral("process, from raw RGB") });
    }

    std::printf("PNG encode of a %d x %d %s picture (%u hardware threads), median wall time\n", picture.width(),
        picture.height(), arguments.size() > 1 ? "given" : "synthetic desktop", std::thread::hardware_concurrency());
    std::printf("%-32s %10s %10s  %s\n", "encoder", "seconds", "MB", "");
    for (const Row &row : rows)
        std::printf("%-32s %10.3f %10.3f  %s\n", qPrintable(row.name), row.seconds, double(row.bytes) / 1e6,
            qPrintable(row.note));
    std::printf("target: at most 0.200 s and 3.300 MB, pixels identical\n");
    return identical ? 0 : 1;
}
