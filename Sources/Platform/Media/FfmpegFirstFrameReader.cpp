#include "Platform/Media/FfmpegFirstFrameReader.h"

#include "FramewrightCore/Storage/RegularFile.h"

#include "Platform/Media/FfmpegLibrary.h"
#include "Platform/Media/SwscaleTarget.h"

#include <QTransform>

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace FirstFrameGeometry {

QSize fittedSize(const QSize &size, int rotation, int maxPixelSize)
{
    QSize shown = (rotation % 180 != 0) ? size.transposed() : size;
    if (shown.isEmpty())
        return {};
    const int longer = std::max(shown.width(), shown.height());
    if (maxPixelSize > 0 && longer > maxPixelSize) {
        const double s = double(maxPixelSize) / longer;
        shown = QSize(std::max(1, int(shown.width() * s)), std::max(1, int(shown.height() * s)));
    }
    return shown;
}

int uprightRotation(double displayMatrixDegrees)
{
    if (!std::isfinite(displayMatrixDegrees))
        return 0;
    // The matrix turns the stored frame counter-clockwise by this angle to show it.
    long turned = std::lround(-displayMatrixDegrees / 90.0) * 90;
    turned %= 360;
    if (turned < 0)
        turned += 360;
    return int(turned);
}

} // namespace FirstFrameGeometry

namespace {

struct FormatCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// A file that yields no picture after this many packets is not worth waiting for.
constexpr int kPacketLimit = 2000;

QImage toImage(const AVFrame *frame, const QSize &target)
{
    QImage image(target, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    SwsContext *sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), target.width(),
        target.height(), AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    SwscaleTarget scaled;
    const bool made = scaled.scale(sws, frame, AV_PIX_FMT_BGRA, image);
    sws_freeContext(sws);
    if (!made)
        return {};
    // The decoder's alpha, if any, is dropped: frames are shown on an opaque ground.
    return image;
}

} // namespace

QImage FfmpegFirstFrameReader::firstFrame(const QString &path, int maxPixelSize)
{
    if (!ffmpegLibrary().load())
        return {};
    // Only a regular file of bounded size: FFmpeg's own open would wait for ever on a pipe and read a
    // device without end.
    if (RegularFile::refusal(path, RegularFile::mediaLimit))
        return {};
    AVFormatContext *rawFormat = nullptr;
    const QByteArray file = path.toUtf8();
    if (avformat_open_input(&rawFormat, file.constData(), nullptr, nullptr) < 0)
        return {};
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return {};
    const AVCodec *codec = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec)
        return {};
    AVStream *stream = format->streams[streamIndex];
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return {};
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};

    int rotation = 0;
    if (const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))
        rotation
            = FirstFrameGeometry::uprightRotation(av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix)));

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return {};

    bool decoded = false;
    bool flushing = false;
    for (int packets = 0; !decoded && packets < kPacketLimit; ++packets) {
        if (!flushing) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                flushing = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == streamIndex;
                if (ours)
                    avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
                if (!ours)
                    continue;
            }
        }
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0)
            decoded = true;
        else if (received == AVERROR_EOF || (flushing && received != AVERROR(EAGAIN)))
            break;
        else if (flushing && received == AVERROR(EAGAIN))
            break;
    }
    if (!decoded || frame->width <= 0 || frame->height <= 0)
        return {};

    // Pixels that are not square are shown at their display width.
    QSize stored(frame->width, frame->height);
    const AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : stream->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        stored.setWidth(std::max(1, int(std::lround(double(stored.width()) * sar.num / sar.den))));

    const QSize shown = FirstFrameGeometry::fittedSize(stored, rotation, maxPixelSize);
    if (shown.isEmpty())
        return {};
    const QSize beforeRotation = (rotation % 180 != 0) ? shown.transposed() : shown;
    QImage image = toImage(frame.get(), beforeRotation);
    if (image.isNull() || rotation == 0)
        return image;
    return image.transformed(QTransform().rotate(rotation));
}
