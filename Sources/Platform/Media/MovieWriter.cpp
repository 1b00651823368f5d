#include "Platform/Media/MovieWriter.h"

#include "Platform/Media/FfmpegLibrary.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libyuv/convert.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

QString averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct CodecDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

struct AudioTrack
{
    CodecPtr codec;
    AVStream *stream = nullptr;
    int channels = 2;
    std::vector<float> pending; // interleaved, fewer than one encoder frame
    qint64 encoded = 0; // frames handed to the encoder
    qint64 written = 0; // frames accepted from the caller
    qint64 priming = 0; // the encoder's lead-in, in frames
    qint64 unprimed = 0; // frames at the track's start still to give way to the lead-in
    FramePtr frame;
};

// The byte order of a 32-bit picture: Qt's 32-bit RGB formats hold B, G, R, A in memory on this
// platform, its 8888 formats R, G, B, A.
bool isRgbaByteOrder(QImage::Format format)
{
    return format == QImage::Format_RGBX8888 || format == QImage::Format_RGBA8888
        || format == QImage::Format_RGBA8888_Premultiplied;
}

// A picture of the movie's own size, a recording's usual case, goes through libyuv: several times
// faster than swscale's general path, with the same BT.601 limited-range coefficients and the four
// pixels of each chroma sample averaged.
bool convertSameSize(const QImage &frame, AVFrame *out)
{
    const auto convert = isRgbaByteOrder(frame.format()) ? libyuv::ABGRToI420 : libyuv::ARGBToI420;
    return convert(frame.constBits(), int(frame.bytesPerLine()), out->data[0], out->linesize[0], out->data[1],
               out->linesize[1], out->data[2], out->linesize[2], frame.width(), frame.height())
        == 0;
}

// Scales a picture of another size into the frame. libswscale's readers of packed pixels read a few
// bytes past a row's end: past the last row, that is past the picture's memory, which may end where
// the next page is not mapped (a shared-memory grab, a large allocation). The rows above the last are
// read where they are, the last from a copy with room after it.
bool scaleInto(SwsContext *scaler, const QImage &frame, AVFrame *out, std::vector<uint8_t> &lastRow)
{
    const int height = frame.height();
    const int stride = int(frame.bytesPerLine());
    const size_t rowBytes = size_t(frame.width()) * 4;
    lastRow.assign(rowBytes + 64, 0);
    std::memcpy(lastRow.data(), frame.constScanLine(height - 1), rowBytes);
    const uint8_t *above[1] = { frame.constBits() };
    const uint8_t *last[1] = { lastRow.data() };
    const int strides[1] = { stride };
    if (height > 1 && sws_scale(scaler, above, strides, 0, height - 1, out->data, out->linesize) < 0)
        return false;
    return sws_scale(scaler, last, strides, height - 1, 1, out->data, out->linesize) >= 0;
}

// A fragment is closed at every key frame and after this long, so a killed take loses at most about
// this much of its end.
constexpr int64_t kFragmentMicroseconds = 1000000;

// Sound is placed by its own clock, which can run a little ahead of the picture's; the end of the
// picture is known only when the take stops. The last tenth of a second of each track waits for the
// encoder until then, so that whatever lies past the picture can still be left out.
constexpr qint64 kAudioKeptBack = MovieWriter::audioSampleRate / 10;

std::function<bool()> &beforeTrailerHook()
{
    static std::function<bool()> hook;
    return hook;
}

std::function<void()> &beforeFrameHook()
{
    static std::function<void()> hook;
    return hook;
}

std::atomic<qint64> &outputLimit()
{
    static std::atomic<qint64> limit { -1 };
    return limit;
}

// The file's own writer: FFmpeg's buffer goes to the descriptor here, so that a failing disk is seen
// (and, in tests, a full one made) where the bytes leave.
struct Output
{
    int fd = -1;
    int error = 0; // the errno of the first failed write

    static int write(void *opaque, uint8_t *data, int size)
    {
        auto *output = static_cast<Output *>(opaque);
        if (output->error)
            return AVERROR(output->error);
        const uint8_t *at = data;
        int left = size;
        while (left > 0) {
            int chunk = left;
            const qint64 limit = outputLimit().load();
            if (limit >= 0) {
                const off_t position = ::lseek(output->fd, 0, SEEK_CUR);
                chunk = int(std::clamp<qint64>(limit - qint64(position), 0, left));
            }
            const ssize_t written = chunk > 0 ? ::write(output->fd, at, size_t(chunk)) : (errno = ENOSPC, -1);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                output->error = errno;
                return AVERROR(output->error);
            }
            at += written;
            left -= int(written);
        }
        return size;
    }

    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *output = static_cast<Output *>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat info = {};
            return ::fstat(output->fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(output->fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }
};

// The movie header holds no samples; each fragment carries its own index after it is encoded, and the
// file is flushed to disk with each one.
bool setFragmented(AVFormatContext *format)
{
    format->flush_packets = 1;
    return av_opt_set(format->priv_data, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0) >= 0
        && av_opt_set_int(format->priv_data, "frag_duration", kFragmentMicroseconds, 0) >= 0;
}

} // namespace

void MovieWriter::setBeforeTrailerHookForTesting(std::function<bool()> hook)
{
    beforeTrailerHook() = std::move(hook);
}

void MovieWriter::setBeforeFrameHookForTesting(std::function<void()> hook)
{
    beforeFrameHook() = std::move(hook);
}

void MovieWriter::setOutputLimitForTesting(qint64 bytes)
{
    outputLimit().store(bytes);
}

struct MovieWriter::State
{
    Setup setup;
    AVFormatContext *format = nullptr;
    CodecPtr video;
    AVStream *videoStream = nullptr;
    FramePtr videoFrame;
    PacketPtr packet;
    SwsContext *scaler = nullptr;
    std::vector<uint8_t> lastRow; // the last row of a picture being scaled, with room after it
    qint64 convertedKey = 0; // cacheKey of the picture now in videoFrame
    std::vector<AudioTrack> audio;
    std::optional<qint64> audioEnd; // frames
    Output output;
    bool headerWritten = false;
    bool done = false;

    ~State()
    {
        sws_freeContext(scaler);
        closeOutput();
        if (format)
            avformat_free_context(format);
    }

    // Opens the file made for the movie as the muxer's output.
    bool openOutput(const QByteArray &path, QString *error)
    {
        output.fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (output.fd < 0) {
            *error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        constexpr int bufferSize = 32 * 1024;
        auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
        format->pb = buffer ? avio_alloc_context(buffer, bufferSize, 1, &output, nullptr, &Output::write, &Output::seek)
                            : nullptr;
        if (!format->pb) {
            av_free(buffer);
            *error = QStringLiteral("Out of memory.");
            return false;
        }
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        return true;
    }

    // Writes what the buffer holds and closes the file; 0, or FFmpeg's error of the first failure.
    int closeOutput()
    {
        int result = 0;
        if (format && format->pb) {
            avio_flush(format->pb);
            result = format->pb->error;
            av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
        }
        if (output.fd >= 0) {
            if (::close(output.fd) != 0 && result == 0)
                result = AVERROR(errno);
            output.fd = -1;
        }
        if (result == 0 && output.error)
            result = AVERROR(output.error);
        return result;
    }

    bool drain(AVCodecContext *codec, AVStream *stream, QString *error)
    {
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0) {
                *error = averror(received);
                return false;
            }
            if (codec == video.get() && packet->duration <= 0)
                packet->duration = 1; // the last frame lasts one slot; earlier ones last until the next
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(format, packet.get());
            av_packet_unref(packet.get());
            if (written < 0) {
                *error = averror(written);
                return false;
            }
        }
    }

    bool encodeAudio(AudioTrack &track, qint64 frames, QString *error)
    {
        AVFrame *frame = track.frame.get();
        frame->nb_samples = int(frames);
        if (const int r = av_frame_make_writable(frame); r < 0) {
            *error = averror(r);
            return false;
        }
        for (int c = 0; c < track.channels; ++c) {
            auto *plane = reinterpret_cast<float *>(frame->data[c]);
            for (qint64 i = 0; i < frames; ++i)
                plane[i] = track.pending[size_t(i * track.channels + c)];
        }
        frame->pts = track.priming + track.encoded;
        track.encoded += frames;
        track.pending.erase(track.pending.begin(), track.pending.begin() + frames * track.channels);
        if (const int r = avcodec_send_frame(track.codec.get(), frame); r < 0) {
            *error = averror(r);
            return false;
        }
        return drain(track.codec.get(), track.stream, error);
    }

    bool feedAudio(AudioTrack &track, QString *error)
    {
        const qint64 frameSize = track.codec->frame_size;
        while (qint64(track.pending.size()) >= (frameSize + kAudioKeptBack) * track.channels) {
            if (!encodeAudio(track, frameSize, error))
                return false;
        }
        return true;
    }
};

MovieWriter::MovieWriter() : d(std::make_unique<State>())
{ }

MovieWriter::~MovieWriter()
{
    if (!d->done)
        abandon();
}

std::unique_ptr<MovieWriter> MovieWriter::create(const Setup &setup, QString *error)
{
    QString reason;
    auto fail = [&](const QString &why) -> std::unique_ptr<MovieWriter> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!ffmpegLibrary().load(&reason))
        return fail(reason);
    if (setup.size.isEmpty() || setup.size.width() % 2 || setup.size.height() % 2)
        return fail(
            QStringLiteral("The movie size %1×%2 cannot be encoded.").arg(setup.size.width()).arg(setup.size.height()));
    if (setup.audioChannels.size() != setup.audioBitRates.size())
        return fail(QStringLiteral("Every audio track needs a bit rate."));

    // Encoder statistics are no business of the program's log.
    if (av_log_get_level() > AV_LOG_ERROR)
        av_log_set_level(AV_LOG_ERROR);

    // The file is made here, private from the first byte; FFmpeg then only opens it.
    const QByteArray encodedPath = QFile::encodeName(setup.path);
    const int fd = ::open(encodedPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    ::close(fd);

    std::unique_ptr<MovieWriter> writer(new MovieWriter);
    State &s = *writer->d;
    s.setup = setup;
    s.setup.fps = std::max(setup.fps, 1);
    auto failAndRemove = [&](const QString &why) {
        writer->abandon();
        return fail(why);
    };

    int r = avformat_alloc_output_context2(&s.format, nullptr, "mp4", encodedPath.constData());
    if (r < 0 || !s.format)
        return failAndRemove(averror(r));
    if (!setFragmented(s.format))
        return failAndRemove(QStringLiteral("The movie cannot be written in fragments."));

    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return failAndRemove(QStringLiteral("The H.264 encoder is not available."));
    s.video.reset(avcodec_alloc_context3(h264));
    AVCodecContext *v = s.video.get();
    v->width = setup.size.width();
    v->height = setup.size.height();
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = AVRational { 1, s.setup.fps };
    v->framerate = AVRational { s.setup.fps, 1 };
    v->bit_rate = setup.videoBitRate;
    v->gop_size = s.setup.fps * 2;
    // Without B-frames packets leave in presentation order, so the file needs no reordering table and
    // the first frame sits at time zero.
    v->max_b_frames = 0;
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Large areas at high rates need the cheapest preset to keep up in real time.
    const qint64 pixelRate = qint64(v->width) * v->height * s.setup.fps;
    av_opt_set(v->priv_data, "preset", pixelRate > 1280LL * 720 * 30 ? "ultrafast" : "veryfast", 0);
    // Threads share each picture in slices rather than each taking whole pictures in turn. With whole
    // pictures, each thread's first one (its buffers faulted in, the thread started) held the writer
    // for up to a few hundred milliseconds in all at a take's start, while the grabs, which cannot wait,
    // filled the short queue and were dropped: a stutter at the start of every movie. Sliced, the first
    // picture takes tens of milliseconds and later ones cost the same as before.
    av_opt_set(v->priv_data, "x264-params", "sliced-threads=1:sync-lookahead=0", 0);
    if ((r = avcodec_open2(v, h264, nullptr)) < 0)
        return failAndRemove(QStringLiteral("The H.264 encoder could not start: %1").arg(averror(r)));
    s.videoStream = avformat_new_stream(s.format, nullptr);
    if (!s.videoStream)
        return failAndRemove(QStringLiteral("Out of memory."));
    avcodec_parameters_from_context(s.videoStream->codecpar, v);
    s.videoStream->time_base = v->time_base;
    s.videoStream->avg_frame_rate = v->framerate;

    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    for (qsizetype i = 0; i < setup.audioChannels.size(); ++i) {
        if (!aac)
            return failAndRemove(QStringLiteral("The AAC encoder is not available."));
        AudioTrack track;
        track.channels = setup.audioChannels[i] == 1 ? 1 : 2;
        track.codec.reset(avcodec_alloc_context3(aac));
        AVCodecContext *a = track.codec.get();
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = audioSampleRate;
        av_channel_layout_default(&a->ch_layout, track.channels);
        a->bit_rate = setup.audioBitRates[i];
        a->time_base = AVRational { 1, audioSampleRate };
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
            a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((r = avcodec_open2(a, aac, nullptr)) < 0)
            return failAndRemove(QStringLiteral("The AAC encoder could not start: %1").arg(averror(r)));
        track.stream = avformat_new_stream(s.format, nullptr);
        if (!track.stream)
            return failAndRemove(QStringLiteral("Out of memory."));
        avcodec_parameters_from_context(track.stream->codecpar, a);
        track.stream->time_base = a->time_base;
        // An AAC encoder leads in with a frame of its own, stamped before its first sample. A fragmented
        // file cannot tell a player to skip it (its header, written first, has no edit list), so FFmpeg
        // would move every track later by its length and hold the first picture that much longer: a
        // movie one lead-in longer than its take. The lead-in takes the place of the track's first
        // frames instead and starts at zero, with the picture; the rest stays where it was.
        track.priming = std::max(a->initial_padding, 0);
        track.unprimed = track.priming;
        track.frame.reset(av_frame_alloc());
        track.frame->format = AV_SAMPLE_FMT_FLTP;
        track.frame->nb_samples = a->frame_size;
        av_channel_layout_copy(&track.frame->ch_layout, &a->ch_layout);
        track.frame->sample_rate = audioSampleRate;
        if (av_frame_get_buffer(track.frame.get(), 0) < 0)
            return failAndRemove(QStringLiteral("Out of memory."));
        s.audio.push_back(std::move(track));
    }

    s.videoFrame.reset(av_frame_alloc());
    s.videoFrame->format = AV_PIX_FMT_YUV420P;
    s.videoFrame->width = v->width;
    s.videoFrame->height = v->height;
    s.packet.reset(av_packet_alloc());
    if (av_frame_get_buffer(s.videoFrame.get(), 0) < 0 || !s.packet)
        return failAndRemove(QStringLiteral("Out of memory."));

    if (!s.openOutput(encodedPath, &reason))
        return failAndRemove(reason);
    if ((r = avformat_write_header(s.format, nullptr)) < 0)
        return failAndRemove(averror(r));
    s.headerWritten = true;
    return writer;
}

int MovieWriter::fps() const
{
    return d->setup.fps;
}

bool MovieWriter::writeFrame(const QImage &frame, qint64 slot, QString *error)
{
    QString reason;
    if (const auto &hook = beforeFrameHook())
        hook();
    if (d->done || frame.isNull() || frame.depth() != 32) {
        if (error)
            *error = QStringLiteral("The frame cannot be encoded.");
        return false;
    }
    AVCodecContext *v = d->video.get();
    AVFrame *out = d->videoFrame.get();
    const bool sameSize = frame.width() == v->width && frame.height() == v->height;
    if (!sameSize) {
        d->scaler = sws_getCachedContext(d->scaler, frame.width(), frame.height(),
            isRgbaByteOrder(frame.format()) ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA, v->width, v->height,
            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    }
    if ((!sameSize && !d->scaler) || av_frame_make_writable(out) < 0) {
        if (error)
            *error = QStringLiteral("The frame cannot be converted.");
        return false;
    }
    // A recorder hands the same picture again while the screen stands still; its conversion is
    // still in the frame (making the frame writable keeps its contents).
    if (frame.cacheKey() != d->convertedKey) {
        d->convertedKey = 0;
        if (sameSize) {
            if (!convertSameSize(frame, out)) {
                if (error)
                    *error = QStringLiteral("The frame cannot be converted.");
                return false;
            }
        } else if (!scaleInto(d->scaler, frame, out, d->lastRow)) {
            if (error)
                *error = QStringLiteral("The frame cannot be converted.");
            return false;
        }
        d->convertedKey = frame.cacheKey();
    }
    out->pts = slot;
    const int r = avcodec_send_frame(v, out);
    if (r < 0) {
        if (error)
            *error = averror(r);
        return false;
    }
    if (!d->drain(v, d->videoStream, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

bool MovieWriter::writeAudio(int track, const float *samples, qint64 frames, QString *error)
{
    if (d->done || track < 0 || track >= int(d->audio.size()) || frames < 0)
        return false;
    AudioTrack &t = d->audio[size_t(track)];
    t.written += frames;
    // The track's first frames give way to the encoder's lead-in, which plays in their place.
    const qint64 replaced = std::min(frames, t.unprimed);
    t.unprimed -= replaced;
    frames -= replaced;
    if (samples)
        t.pending.insert(t.pending.end(), samples + replaced * t.channels, samples + (replaced + frames) * t.channels);
    else
        t.pending.insert(t.pending.end(), size_t(frames * t.channels), 0.0f);
    QString reason;
    if (!d->feedAudio(t, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

bool MovieWriter::writeSilence(int track, qint64 frames, QString *error)
{
    return writeAudio(track, nullptr, frames, error);
}

void MovieWriter::endAudioAt(qint64 frames)
{
    d->audioEnd = std::max<qint64>(frames, 0);
}

bool MovieWriter::finish(QString *error)
{
    QString reason;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (d->done)
        return fail(QStringLiteral("The movie was already closed."));
    for (AudioTrack &track : d->audio) {
        if (d->audioEnd && track.written > *d->audioEnd) {
            const qint64 cut = std::min(track.written - *d->audioEnd, qint64(track.pending.size()) / track.channels);
            track.pending.resize(track.pending.size() - size_t(cut * track.channels));
            track.written -= cut;
        }
        const qint64 frameSize = track.codec->frame_size;
        while (qint64(track.pending.size()) >= frameSize * track.channels) {
            if (!d->encodeAudio(track, frameSize, &reason))
                return fail(reason);
        }
        if (!track.pending.empty()) {
            const qint64 rest = qint64(track.pending.size()) / track.channels;
            // An encoder that needs whole frames gets the tail padded with silence.
            if (!(track.codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
                track.pending.resize(size_t(track.codec->frame_size * track.channels), 0.0f);
            if (!d->encodeAudio(track, std::max<qint64>(rest, qint64(track.pending.size()) / track.channels), &reason))
                return fail(reason);
        }
        avcodec_send_frame(track.codec.get(), nullptr);
        if (!d->drain(track.codec.get(), track.stream, &reason))
            return fail(reason);
    }
    avcodec_send_frame(d->video.get(), nullptr);
    if (!d->drain(d->video.get(), d->videoStream, &reason))
        return fail(reason);
    if (const auto &hook = beforeTrailerHook(); hook && !hook())
        return fail(QStringLiteral("The movie could not be completed."));
    if (const int r = av_write_trailer(d->format); r < 0)
        return fail(averror(r));
    if (const int r = d->closeOutput(); r < 0)
        return fail(averror(r));
    d->done = true;
    return true;
}

bool MovieWriter::outputFailed() const
{
    return d->output.error != 0 || (d->format && d->format->pb && d->format->pb->error < 0);
}

void MovieWriter::keepWritten()
{
    d->done = true;
    d->closeOutput();
}

void MovieWriter::abandon()
{
    d->done = true;
    d->closeOutput();
    QFile::remove(d->setup.path);
}
