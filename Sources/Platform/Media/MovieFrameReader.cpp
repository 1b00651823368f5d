#include "Platform/Media/MovieFrameReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

namespace {

QString describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

struct MovieFrameReaderState
{
    AVFormatContext *format = nullptr;
    AVCodecContext *decoder = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    SwsContext *scaler = nullptr;
    int stream = -1;
    AVRational timeBase { 1, 1 };
    double duration = 0;
    bool draining = false;
    bool ended = false;
    QString error;

    ~MovieFrameReaderState()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

MovieFrameReader::MovieFrameReader() : d(std::make_unique<MovieFrameReaderState>())
{ }

MovieFrameReader::~MovieFrameReader() = default;

std::unique_ptr<MovieFrameReader> MovieFrameReader::open(const QString &path, QString *error)
{
    std::unique_ptr<MovieFrameReader> reader(new MovieFrameReader);
    MovieFrameReaderState &s = *reader->d;
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    const QByteArray file = path.toUtf8();
    if (const int code = avformat_open_input(&s.format, file.constData(), nullptr, nullptr); code < 0)
        return fail(describe(code));
    if (const int code = avformat_find_stream_info(s.format, nullptr); code < 0)
        return fail(describe(code));
    const AVCodec *codec = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s.stream < 0 || !codec)
        return fail(QStringLiteral("The file has no video track."));
    s.decoder = avcodec_alloc_context3(codec);
    if (!s.decoder || avcodec_parameters_to_context(s.decoder, s.format->streams[s.stream]->codecpar) < 0)
        return fail(QStringLiteral("The video could not be decoded."));
    // Decoding a large take is most of a GIF's making: a few threads, not every core of a shared machine.
    s.decoder->thread_count = 4;
    s.decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (const int code = avcodec_open2(s.decoder, codec, nullptr); code < 0)
        return fail(describe(code));
    const AVStream *stream = s.format->streams[s.stream];
    s.timeBase = stream->time_base;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        s.duration = double(stream->duration) * av_q2d(stream->time_base);
    else if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0)
        s.duration = double(s.format->duration) / AV_TIME_BASE;
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.packet || !s.frame)
        return fail(QStringLiteral("Out of memory."));
    return reader;
}

QSize MovieFrameReader::naturalSize() const
{
    return QSize(d->decoder->width, d->decoder->height);
}

double MovieFrameReader::duration() const
{
    return d->duration;
}

QString MovieFrameReader::error() const
{
    return d->error;
}

MovieFrameReader::Step MovieFrameReader::next(QSize size, std::span<quint8> rgba, double *seconds)
{
    MovieFrameReaderState &s = *d;
    if (s.ended)
        return Step::end;
    for (;;) {
        const int received = avcodec_receive_frame(s.decoder, s.frame);
        if (received == 0)
            break;
        if (received == AVERROR_EOF) {
            s.ended = true;
            return Step::end;
        }
        if (received != AVERROR(EAGAIN)) {
            s.error = describe(received);
            return Step::failed;
        }
        if (s.draining) {
            s.ended = true;
            return Step::end;
        }
        const int read = av_read_frame(s.format, s.packet);
        if (read == AVERROR_EOF) {
            s.draining = true;
            avcodec_send_packet(s.decoder, nullptr);
            continue;
        }
        if (read < 0) {
            s.error = describe(read);
            return Step::failed;
        }
        int sent = 0;
        if (s.packet->stream_index == s.stream)
            sent = avcodec_send_packet(s.decoder, s.packet);
        av_packet_unref(s.packet);
        // A damaged packet spoils one frame, not the movie.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
            s.error = describe(sent);
            return Step::failed;
        }
    }
    const int64_t pts = s.frame->best_effort_timestamp;
    if (seconds)
        *seconds = pts == AV_NOPTS_VALUE ? 0.0 : double(pts) * av_q2d(s.timeBase);
    const qsizetype needed = qsizetype(size.width()) * size.height() * 4;
    if (s.frame->width <= 0 || s.frame->height <= 0 || size.isEmpty() || qsizetype(rgba.size()) < needed) {
        av_frame_unref(s.frame);
        return Step::skipped;
    }
    // The fourth byte is whatever RGB0 leaves; the GIF writer never reads it.
    s.scaler = sws_getCachedContext(s.scaler, s.frame->width, s.frame->height, AVPixelFormat(s.frame->format),
        size.width(), size.height(), AV_PIX_FMT_RGB0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) {
        av_frame_unref(s.frame);
        return Step::skipped;
    }
    uint8_t *target[4] = { rgba.data(), nullptr, nullptr, nullptr };
    int stride[4] = { size.width() * 4, 0, 0, 0 };
    const int rows = sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, target, stride);
    av_frame_unref(s.frame);
    return rows > 0 ? Step::frame : Step::skipped;
}
