#include "Platform/Media/FfmpegFrameLoop.h"

#include "FramewrightCore/Storage/RegularFile.h"

#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/FfmpegLibrary.h"
#include "Platform/Media/SwscaleTarget.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

struct FfmpegFrameLoopState
{
    AVFormatContext *format = nullptr;
    AVCodecContext *decoder = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    SwsContext *scaler = nullptr;
    SwscaleTarget scaled;
    int stream = -1;
    AVRational timeBase { 1, 1 };
    bool flushing = false;

    ~FfmpegFrameLoopState()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

FfmpegFrameLoop::FfmpegFrameLoop() : m_state(std::make_unique<FfmpegFrameLoopState>())
{ }

FfmpegFrameLoop::~FfmpegFrameLoop() = default;

std::unique_ptr<FfmpegFrameLoop> FfmpegFrameLoop::open(const QString &path, int maxPixelSize)
{
    if (!ffmpegLibrary().load())
        return nullptr;
    // Only a regular file of bounded size: FFmpeg's own open would wait for ever on a pipe and read a
    // device without end.
    if (RegularFile::refusal(path, RegularFile::mediaLimit))
        return nullptr;
    std::unique_ptr<FfmpegFrameLoop> loop(new FfmpegFrameLoop);
    loop->m_maxPixelSize = maxPixelSize;
    FfmpegFrameLoopState &s = *loop->m_state;
    const QByteArray file = path.toUtf8();
    if (avformat_open_input(&s.format, file.constData(), nullptr, nullptr) < 0)
        return nullptr;
    if (avformat_find_stream_info(s.format, nullptr) < 0)
        return nullptr;
    const AVCodec *codec = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s.stream < 0 || !codec)
        return nullptr;
    s.decoder = avcodec_alloc_context3(codec);
    if (!s.decoder || avcodec_parameters_to_context(s.decoder, s.format->streams[s.stream]->codecpar) < 0)
        return nullptr;
    // A small preview needs no decoder threads of its own.
    s.decoder->thread_count = 1;
    if (avcodec_open2(s.decoder, codec, nullptr) < 0)
        return nullptr;
    s.timeBase = s.format->streams[s.stream]->time_base;
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.packet || !s.frame)
        return nullptr;
    return loop;
}

bool FfmpegFrameLoop::rewind()
{
    FfmpegFrameLoopState &s = *m_state;
    if (av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD) < 0
        && avformat_seek_file(s.format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    avcodec_flush_buffers(s.decoder);
    s.flushing = false;
    return true;
}

std::optional<FfmpegFrameLoop::Frame> FfmpegFrameLoop::decode()
{
    FfmpegFrameLoopState &s = *m_state;
    // A stream that yields nothing after this many packets is not worth waiting for.
    for (int packets = 0; packets < 2000; ++packets) {
        const int received = avcodec_receive_frame(s.decoder, s.frame);
        if (received == 0)
            break;
        if (received == AVERROR_EOF || (s.flushing && received != AVERROR(EAGAIN)))
            return std::nullopt;
        if (s.flushing)
            return std::nullopt;
        if (av_read_frame(s.format, s.packet) < 0) {
            s.flushing = true;
            avcodec_send_packet(s.decoder, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream)
            avcodec_send_packet(s.decoder, s.packet);
        av_packet_unref(s.packet);
    }
    if (s.frame->width <= 0 || s.frame->height <= 0)
        return std::nullopt;
    const QSize shown = FirstFrameGeometry::fittedSize(QSize(s.frame->width, s.frame->height), 0, m_maxPixelSize);
    QImage image(shown, QImage::Format_RGB32);
    s.scaler = sws_getCachedContext(s.scaler, s.frame->width, s.frame->height, AVPixelFormat(s.frame->format),
        shown.width(), shown.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (image.isNull() || !s.scaler)
        return std::nullopt;
    if (!s.scaled.scale(s.scaler, s.frame, AV_PIX_FMT_BGRA, image))
        return std::nullopt;
    const int64_t pts = s.frame->best_effort_timestamp;
    const double seconds = pts == AV_NOPTS_VALUE ? 0.0 : double(pts) * av_q2d(s.timeBase);
    av_frame_unref(s.frame);
    return Frame { image, seconds };
}

std::optional<FfmpegFrameLoop::Frame> FfmpegFrameLoop::next()
{
    if (std::optional<Frame> frame = decode())
        return frame;
    // The end: start over once.
    if (!rewind())
        return std::nullopt;
    return decode();
}
