#include "Platform/Media/MovieFacts.h"

#include "FramewrightCore/Storage/RegularFile.h"

#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/FfmpegLibrary.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {

struct FormatCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};

} // namespace

MovieFacts MovieFacts::read(const QString &path)
{
    MovieFacts facts;
    if (!ffmpegLibrary().load())
        return facts;
    // Only a regular file of bounded size: FFmpeg's own open would wait for ever on a pipe and read a
    // device without end.
    if (RegularFile::refusal(path, RegularFile::mediaLimit))
        return facts;
    AVFormatContext *raw = nullptr;
    const QByteArray file = path.toUtf8();
    if (avformat_open_input(&raw, file.constData(), nullptr, nullptr) < 0)
        return facts;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return facts;

    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream *stream = index >= 0 ? format->streams[index] : nullptr;
    // A file without a picture of known size is no movie of ours, whatever length it claims.
    if (!stream || stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
        return facts;

    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
        facts.duration = double(format->duration) / AV_TIME_BASE;
    else if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration >= 0)
        facts.duration = double(stream->duration) * av_q2d(stream->time_base);
    if (facts.duration && !std::isfinite(*facts.duration))
        facts.duration.reset();

    QSize stored(stream->codecpar->width, stream->codecpar->height);
    // Pixels that are not square count at their display width, as the first frame is drawn.
    const AVRational sar
        = stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio : stream->codecpar->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        stored.setWidth(std::max(1, int(std::lround(double(stored.width()) * sar.num / sar.den))));
    int rotation = 0;
    if (const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))
        rotation
            = FirstFrameGeometry::uprightRotation(av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix)));
    facts.pixelSize = rotation % 180 != 0 ? stored.transposed() : stored;
    return facts;
}
