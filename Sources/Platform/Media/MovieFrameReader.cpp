#include "Platform/Media/MovieFrameReader.h"

#include "FramewrightCore/Storage/RegularFile.h"

#include "Platform/Media/FfmpegLibrary.h"
#include "Platform/Media/SwscaleTarget.h"
#include "Platform/Media/Yuv420Scaling.h"

#include <cstring>
#include <utility>
#include <vector>

#include <libyuv/convert_argb.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

QString describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Scaling a large frame down costs about as much as decoding it. Two threads for each, not every
// core of a shared machine: a GIF's making runs decoding and scaling beside its encoding, and more
// threads only wait for cores there.
constexpr int kThreads = 2;

// What the scaler was made for; another frame size or format makes a new one.
struct ScalerShape
{
    int sourceWidth = 0;
    int sourceHeight = 0;
    int sourceFormat = AV_PIX_FMT_NONE;
    QSize target;
    friend bool operator==(const ScalerShape &, const ScalerShape &) = default;
};

SwsContext *makeScaler(const ScalerShape &shape)
{
    SwsContext *scaler = sws_alloc_context();
    if (!scaler)
        return nullptr;
    // The fourth byte is whatever RGB0 leaves; the GIF writer never reads it.
    const bool set = av_opt_set_int(scaler, "srcw", shape.sourceWidth, 0) >= 0
        && av_opt_set_int(scaler, "srch", shape.sourceHeight, 0) >= 0
        && av_opt_set_int(scaler, "src_format", shape.sourceFormat, 0) >= 0
        && av_opt_set_int(scaler, "dstw", shape.target.width(), 0) >= 0
        && av_opt_set_int(scaler, "dsth", shape.target.height(), 0) >= 0
        && av_opt_set_int(scaler, "dst_format", AV_PIX_FMT_RGB0, 0) >= 0
        && av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR, 0) >= 0
        && av_opt_set_int(scaler, "threads", kThreads, 0) >= 0;
    if (!set || sws_init_context(scaler, nullptr, nullptr) < 0) {
        sws_freeContext(scaler);
        return nullptr;
    }
    return scaler;
}

// Whether two decoded frames hold the same picture, byte for byte: a still screen makes long runs of
// them, and each one compared saves scaling it again.
bool samePicture(const AVFrame *a, const AVFrame *b)
{
    if (a->format != b->format || a->width != b->width || a->height != b->height)
        return false;
    const AVPixelFormat format = AVPixelFormat(a->format);
    const AVPixFmtDescriptor *description = av_pix_fmt_desc_get(format);
    const int planes = av_pix_fmt_count_planes(format);
    if (!description || planes <= 0 || (description->flags & AV_PIX_FMT_FLAG_HWACCEL))
        return false;
    for (int plane = 0; plane < planes; ++plane) {
        const int bytes = av_image_get_linesize(format, a->width, plane);
        const bool chroma = (plane == 1 || plane == 2) && !(description->flags & AV_PIX_FMT_FLAG_RGB);
        const int rows = chroma ? AV_CEIL_RSHIFT(a->height, description->log2_chroma_h) : a->height;
        if (bytes <= 0 || !a->data[plane] || !b->data[plane])
            return false;
        for (int row = 0; row < rows; ++row) {
            if (std::memcmp(a->data[plane] + qsizetype(row) * a->linesize[plane],
                    b->data[plane] + qsizetype(row) * b->linesize[plane], size_t(bytes))
                != 0)
                return false;
        }
    }
    return true;
}

// 4:2:0 pictures, every movie this program records, are scaled and converted by libyuv, at a
// fraction of swscale's time and on one thread. The conversion uses the same BT.601 coefficients as
// swscale.
bool isLibyuvFormat(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool scaleWithLibyuv(
    const AVFrame *picture, QSize size, std::span<quint8> rgba, std::vector<std::uint8_t> (&buffers)[2])
{
    if (picture->linesize[1] != picture->linesize[2])
        return false;
    const Yuv420Scaling::Planes whole { picture->data[0], picture->data[1], picture->data[2], picture->linesize[0],
        picture->linesize[1], picture->width, picture->height };
    const std::optional<Yuv420Scaling::Planes> planes = Yuv420Scaling::scaled(whole, size, buffers);
    if (!planes)
        return false;
    const auto convert = picture->format == AV_PIX_FMT_YUVJ420P ? libyuv::J420ToABGR : libyuv::I420ToABGR;
    return convert(planes->y, planes->yStride, planes->u, planes->uvStride, planes->v, planes->uvStride, rgba.data(),
               size.width() * 4, size.width(), size.height())
        == 0;
}

} // namespace

struct MovieFrameReaderState
{
    AVFormatContext *format = nullptr;
    AVCodecContext *decoder = nullptr;
    AVPacket *packet = nullptr;
    MovieFrameReader::Decoded current; // next()'s frame
    SwsContext *scaler = nullptr;
    ScalerShape scalerShape;
    std::vector<std::uint8_t> scaledPlanes[2]; // libyuv's steps of the scaled 4:2:0 picture, reused
    SwscaleTarget target;
    AVFrame *shown = nullptr; // the decoded picture of the last frame handed out
    QSize shownSize;
    int stream = -1;
    AVRational timeBase { 1, 1 };
    double duration = 0;
    bool draining = false;
    bool ended = false;
    QString error;

    ~MovieFrameReaderState()
    {
        sws_freeContext(scaler);
        av_frame_free(&shown);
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
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    // First: the reader's state frees what it holds through the library.
    if (QString reason; !ffmpegLibrary().load(&reason))
        return fail(reason);
    // Only a regular file of bounded size: FFmpeg's own open would wait for ever on a pipe and read a
    // device without end.
    if (const std::optional<QString> refused = RegularFile::refusal(path, RegularFile::mediaLimit))
        return fail(*refused);
    std::unique_ptr<MovieFrameReader> reader(new MovieFrameReader);
    MovieFrameReaderState &s = *reader->d;
    const QByteArray file = path.toUtf8();
    if (const int code = avformat_open_input(&s.format, file.constData(), nullptr, nullptr); code < 0)
        return fail(describe(code));
    // Probing the streams decodes the first pictures, a good part of a short take's making. A movie
    // whose header already gives its picture's codec and size, as our recordings' do, needs none:
    // the decoder learns the rest from the pictures themselves.
    const AVCodec *codec = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    const bool described = s.stream >= 0 && codec && s.format->streams[s.stream]->codecpar->width > 0
        && s.format->streams[s.stream]->codecpar->height > 0;
    if (!described) {
        if (const int code = avformat_find_stream_info(s.format, nullptr); code < 0)
            return fail(describe(code));
        s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    }
    if (s.stream < 0 || !codec)
        return fail(QStringLiteral("The file has no video track."));
    s.decoder = avcodec_alloc_context3(codec);
    if (!s.decoder || avcodec_parameters_to_context(s.decoder, s.format->streams[s.stream]->codecpar) < 0)
        return fail(QStringLiteral("The video could not be decoded."));
    // Decoding a large take is most of a GIF's making: a few threads, not every core of a shared machine.
    s.decoder->thread_count = kThreads;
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
    s.shown = av_frame_alloc();
    if (!s.packet || !s.shown)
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

MovieFrameReader::Decoded::~Decoded()
{
    av_frame_free(&m_frame);
}

MovieFrameReader::Decoded::Decoded(Decoded &&other) noexcept
    : m_frame(std::exchange(other.m_frame, nullptr)), m_seconds(other.m_seconds)
{ }

MovieFrameReader::Decoded &MovieFrameReader::Decoded::operator=(Decoded &&other) noexcept
{
    if (this != &other) {
        av_frame_free(&m_frame);
        m_frame = std::exchange(other.m_frame, nullptr);
        m_seconds = other.m_seconds;
    }
    return *this;
}

MovieFrameReader::Step MovieFrameReader::decode(Decoded &frame)
{
    MovieFrameReaderState &s = *d;
    if (s.ended)
        return Step::end;
    if (!frame.m_frame)
        frame.m_frame = av_frame_alloc();
    if (!frame.m_frame) {
        s.error = QStringLiteral("Out of memory.");
        return Step::failed;
    }
    av_frame_unref(frame.m_frame);
    for (;;) {
        const int received = avcodec_receive_frame(s.decoder, frame.m_frame);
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
    const int64_t pts = frame.m_frame->best_effort_timestamp;
    frame.m_seconds = pts == AV_NOPTS_VALUE ? 0.0 : double(pts) * av_q2d(s.timeBase);
    return Step::frame;
}

MovieFrameReader::Step MovieFrameReader::prepare(const Decoded &frame, QSize size)
{
    MovieFrameReaderState &s = *d;
    const AVFrame *picture = frame.m_frame;
    if (!picture || picture->width <= 0 || picture->height <= 0 || size.isEmpty())
        return Step::skipped;
    if (s.shownSize == size && samePicture(picture, s.shown))
        return Step::repeated;
    if (isLibyuvFormat(picture->format))
        return Step::frame;
    const ScalerShape shape { picture->width, picture->height, picture->format, size };
    if (!s.scaler || !(shape == s.scalerShape)) {
        sws_freeContext(s.scaler);
        s.scaler = makeScaler(shape);
        s.scalerShape = shape;
    }
    return s.scaler ? Step::frame : Step::skipped;
}

bool MovieFrameReader::scale(const Decoded &frame, QSize size, std::span<quint8> rgba)
{
    MovieFrameReaderState &s = *d;
    const qsizetype needed = qsizetype(size.width()) * size.height() * 4;
    const AVFrame *picture = frame.m_frame;
    if (!picture || qsizetype(rgba.size()) < needed)
        return false;
    bool scaled = false;
    if (isLibyuvFormat(picture->format)) {
        scaled = scaleWithLibyuv(picture, size, rgba, s.scaledPlanes);
    } else {
        const ScalerShape shape { picture->width, picture->height, picture->format, size };
        if (!s.scaler || !(shape == s.scalerShape))
            return false;
        // The scaler splits the rows among its threads, into rows of its own; the caller's buffer
        // only gets the picture's bytes.
        scaled = s.target.scale(s.scaler, picture, size, AV_PIX_FMT_RGB0, rgba.data(), qsizetype(size.width()) * 4);
    }
    av_frame_unref(s.shown);
    s.shownSize = QSize();
    if (scaled && av_frame_ref(s.shown, picture) >= 0)
        s.shownSize = size;
    return scaled;
}

MovieFrameReader::Step MovieFrameReader::next(QSize size, std::span<quint8> rgba, double *seconds)
{
    const Step decoded = decode(d->current);
    if (decoded != Step::frame)
        return decoded;
    if (seconds)
        *seconds = d->current.seconds();
    Step step = qsizetype(rgba.size()) < qsizetype(size.width()) * size.height() * 4 ? Step::skipped
                                                                                     : prepare(d->current, size);
    if (step == Step::frame && !scale(d->current, size, rgba))
        step = Step::skipped;
    av_frame_unref(d->current.m_frame);
    return step;
}
