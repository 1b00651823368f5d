/*
 * Runs ffprobe and ffmpeg as child processes and turns their standard output into values a test
 * can compare. Each call blocks until its child ends and keeps nothing for the next one. read()
 * makes two ffprobe runs, one for the streams and one for the packet times, while the decoding
 * functions make one ffmpeg run each and cut its raw bytes into samples or frames. tonePower()
 * then measures samples such as audio() returns. A failed ffmpeg run shows as an empty result;
 * read() reports through ok and error instead.
 */
#include "Support/MovieProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <cstring>

namespace {

// Waits up to 60 s. A timeout and a non-zero exit both give an empty array, the same as a child
// that printed nothing, so a caller that must know the cause passes `error` to get the standard
// error text.
QByteArray run(const QString &program, const QStringList &arguments, QString *error = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

MovieProbe MovieProbe::read(const QString &path)
{
    MovieProbe probe;
    const QByteArray info = run(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
            QStringLiteral("-show_streams"), QStringLiteral("-show_format"), path },
        &probe.error);
    const QJsonObject root = QJsonDocument::fromJson(info).object();
    // Output that is empty or no JSON object ends here, with ok still false and error holding what
    // ffprobe complained of.
    if (root.isEmpty())
        return probe;
    probe.duration
        = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = value.toObject();
        Stream stream;
        stream.type = s.value(QStringLiteral("codec_type")).toString();
        stream.codec = s.value(QStringLiteral("codec_name")).toString();
        stream.size = QSize(s.value(QStringLiteral("width")).toInt(), s.value(QStringLiteral("height")).toInt());
        stream.channels = s.value(QStringLiteral("channels")).toInt();
        stream.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
        stream.bitRate = s.value(QStringLiteral("bit_rate")).toString().toLongLong();
        if (stream.type == QLatin1String("video")) {
            probe.videoDuration = s.value(QStringLiteral("duration")).toString().toDouble();
            probe.videoTimeBase = s.value(QStringLiteral("time_base")).toString();
        }
        probe.streams.append(stream);
    }
    // This run does not touch ok or error: ok says that the first run gave usable JSON, and a
    // movie without video packets has empty videoTimes.
    const QByteArray packets = run(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
            QStringLiteral("csv=p=0"), path });
    for (const QByteArray &line : packets.split('\n')) {
        // The text ends with a line break, so split() yields an empty last part, which would
        // otherwise be added as a packet at 0 s.
        if (!line.trimmed().isEmpty())
            probe.videoTimes.append(line.trimmed().toDouble());
    }
    probe.ok = true;
    return probe;
}

// ffmpeg resamples and mixes down, so the result does not depend on how the track is stored. The
// raw f32le bytes are taken over as they are, which fits a little-endian host.
std::vector<float> MovieProbe::audio(const QString &path, int track)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:a:%1").arg(track), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
            QStringLiteral("48000"), QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-") });
    // Whole division drops an incomplete last sample: 10 bytes make 2 samples, and 8 bytes are
    // copied.
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

// Stream copy skips decoding, so equal lists mean the same stored packets, not merely the same
// picture.
QStringList MovieProbe::videoPackets(const QString &path)
{
    const QByteArray text = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:v"), QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
            QStringLiteral("framemd5"), QStringLiteral("-") });
    QStringList packets;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        // A framemd5 line holds stream, dts, pts, duration, size and hash. "0, 0, 0, 1, 1234,
        // ab12" becomes "1234 ab12"; timing is left out of the comparison.
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() >= 6)
            packets.append(QString::fromLatin1(fields[4].trimmed() + ' ' + fields[5].trimmed()));
    }
    return packets;
}

// Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate. Nothing scales
// the picture here, so `size` must be the movie's own, or the cuts fall in the wrong places. At
// 640x360 a frame is 230400 bytes.
QList<QByteArray> MovieProbe::greyFrames(const QString &path, QSize size)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:v"), QStringLiteral("-vsync"), QStringLiteral("passthrough"), QStringLiteral("-f"),
            QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-") });
    QList<QByteArray> frames;
    const qsizetype frameBytes = qsizetype(size.width()) * size.height();
    // An empty size would never advance the loop, so it gives no frames; an incomplete last frame
    // is dropped.
    for (qsizetype at = 0; frameBytes > 0 && at + frameBytes <= raw.size(); at += frameBytes)
        frames.append(raw.mid(at, frameBytes));
    return frames;
}

QList<QByteArray> MovieProbe::greyFrames(const QString &path, const QRect &part)
{
    // The crop filter takes width, height, x, y in that order and works inside ffmpeg, so only the
    // part's bytes reach this process.
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:v"), QStringLiteral("-vsync"), QStringLiteral("passthrough"), QStringLiteral("-vf"),
            QStringLiteral("crop=%1:%2:%3:%4").arg(part.width()).arg(part.height()).arg(part.x()).arg(part.y()),
            QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
            QStringLiteral("-") });
    QList<QByteArray> frames;
    const qsizetype frameBytes = qsizetype(part.width()) * part.height();
    for (qsizetype at = 0; frameBytes > 0 && at + frameBytes <= raw.size(); at += frameBytes)
        frames.append(raw.mid(at, frameBytes));
    return frames;
}

QList<QImage> MovieProbe::colourFrames(const QString &path, QSize size)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
            QStringLiteral("0:v"), QStringLiteral("-vsync"), QStringLiteral("passthrough"), QStringLiteral("-f"),
            QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-") });
    QList<QImage> frames;
    const qsizetype lineBytes = qsizetype(size.width()) * 3;
    const qsizetype frameBytes = lineBytes * size.height();
    for (qsizetype at = 0; frameBytes > 0 && at + frameBytes <= raw.size(); at += frameBytes) {
        // QImage pads each line to a multiple of 4 bytes while ffmpeg packs them: 10 pixels are 30
        // bytes in `raw` and 32 in the image. Copying a whole frame at once would skew it.
        QImage frame(size, QImage::Format_RGB888);
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(frame.scanLine(y), raw.constData() + at + y * lineBytes, size_t(lineBytes));
        frames.append(frame);
    }
    return frames;
}

// Runs a two-value recurrence over the samples, so one frequency costs one pass. Dividing by the
// squared count makes stretches of different length comparable: a sine of amplitude 0.5 at that
// frequency gives about 0.5² / 4 = 0.0625.
double MovieProbe::tonePower(const std::vector<float> &samples, double frequency, int sampleRate)
{
    if (samples.empty())
        return 0;
    // The phase step per sample in radians: 1000 Hz at 48000 gives about 0.131.
    const double w = 2 * M_PI * frequency / sampleRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / double(samples.size() * samples.size());
}
