/*
 * Reduces a movie's audio tracks to one by reading its packets once: video packets go straight to
 * a new file, while audio packets pass through a decoder and a converter into a buffer per track.
 * Positions on the mix's timeline are counted in sample frames at one fixed rate, so the tracks
 * can be added index by index whatever format they came in. mixToOneTrack() drives it and Mix
 * holds the shared state: decode() fills the buffers, mixReady() decides how far every track has
 * come, encodeMixed() takes that much out again and writeEncoded() hands the result to the muxer.
 * At the end the decoders are emptied first, then the buffers, then the encoder, and only then is
 * the file closed and renamed.
 */
#include "Platform/Media/MovieMixdown.h"

#include "FramewrightCore/Recording/AudioTrackClock.h"
#include "FramewrightCore/Recording/RecordingBitRates.h"
#include "Platform/Media/FfmpegLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace MovieMixdown {
namespace {

constexpr int sampleRate = 48000;
// One tick is one sample frame, so a frame count can serve directly as a timestamp.
constexpr AVRational sampleTimeBase { 1, sampleRate };
// Decoded frames that start within 10 ms of where their track stands simply follow on.
constexpr qint64 placementTolerance = sampleRate / 100;

QString averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// One audio track of the movie on its way into the mix.
struct Source
{
    // Owns its decoder and converter as raw pointers, so a copy would free them twice; the mix
    // therefore keeps each source behind a unique_ptr.
    int streamIndex = -1;
    AVCodecContext *decoder = nullptr;
    SwrContext *converter = nullptr;
    AudioTrackClock clock { placementTolerance };
    std::vector<float> buffered; // interleaved, starting at frame `bufferStart`
    qint64 bufferStart = 0;
    // Set only once the whole movie has been read and this decoder emptied. Until then a track
    // that has gone quiet still holds the mix back.
    bool ended = false;

    ~Source()
    {
        avcodec_free_context(&decoder);
        swr_free(&converter);
    }
    // The timeline position just past the last buffered frame. With bufferStart 1024 and 2048
    // floats in stereo it is 1024 + 2048 / 2 = 2048.
    qint64 bufferedEnd(int channels) const { return bufferStart + qint64(buffered.size()) / channels; }
};

// Owns everything the mix allocates, so that each early return in mixToOneTrack() releases it. The
// functions that can fail return nothing on success and the reason otherwise.
struct Mix
{
    QString moviePath;
    QString mixPath;
    int channels = 2;

    AVFormatContext *input = nullptr;
    AVFormatContext *output = nullptr;
    int videoIndex = -1;
    AVStream *videoOut = nullptr;
    AVStream *audioOut = nullptr;
    AVCodecContext *encoder = nullptr;
    AVFrame *frame = nullptr;
    AVFrame *decoded = nullptr;
    AVPacket *packet = nullptr;
    std::vector<std::unique_ptr<Source>> sources;
    // Also the timeline position, and so the timestamp, of the next frame to encode.
    qint64 mixed = 0; // frames of the mix encoded so far
    // True only once the file at mixPath is known to be this run's own, which is what permits
    // fail() to delete it.
    bool outputCreated = false;

    ~Mix()
    {
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        sources.clear();
        // The output's file is opened separately from its context and has to be closed separately,
        // before the context that points to it is freed.
        if (output) {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
        }
        avformat_close_input(&input);
    }

    std::optional<QString> writeEncoded()
    {
        for (;;) {
            const int r = avcodec_receive_packet(encoder, packet);
            // Neither code is a failure here: the first means the encoder wants more input, the
            // second that it has been flushed and has nothing left.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return std::nullopt;
            if (r < 0)
                return averror(r);
            // The muxer may choose another time base for the stream when the header is written, so
            // the stream's present value is used rather than sampleTimeBase.
            av_packet_rescale_ts(packet, encoder->time_base, audioOut->time_base);
            packet->stream_index = audioOut->index;
            const int w = av_interleaved_write_frame(output, packet);
            av_packet_unref(packet);
            if (w < 0)
                return averror(w);
        }
    }

    // Sums the sources over the next `frames` frames, clamps and encodes them.
    std::optional<QString> encodeMixed(qint64 frames)
    {
        frame->nb_samples = int(frames);
        // The encoder may still hold a reference to the samples of the previous call; writing into
        // them without this could change audio not yet encoded.
        if (const int r = av_frame_make_writable(frame); r < 0)
            return averror(r);
        for (int c = 0; c < channels; ++c) {
            auto *plane = reinterpret_cast<float *>(frame->data[c]);
            for (qint64 i = 0; i < frames; ++i) {
                float sum = 0;
                for (const auto &source : sources) {
                    // Turns a timeline position into an index in the interleaved buffer. With
                    // mixed 1024, bufferStart 1000, stereo and c = 1, the first sample is (1024 -
                    // 1000) * 2 + 1 = 49. An index outside the buffer means the track has no sound
                    // there, so it adds nothing: one that starts later gives a negative index, one
                    // that ended earlier an index past the end.
                    const qint64 at = (mixed + i - source->bufferStart) * channels + c;
                    if (at >= 0 && at < qint64(source->buffered.size()))
                        sum += source->buffered[size_t(at)];
                }
                // Tracks are added at full level, so two samples of 0.7 and 0.6 make 1.3 and are
                // cut to 1.0.
                plane[i] = std::clamp(sum, -1.0f, 1.0f);
            }
        }
        frame->pts = mixed;
        mixed += frames;
        for (const auto &source : sources) {
            // Drops what has just been mixed. The clamp covers a track that starts after `mixed`
            // (nothing to drop) and one that ended before it (drop all it has, no more).
            // bufferStart moves by the same amount, so the remaining samples keep their place on
            // the timeline.
            const qint64 used = std::clamp<qint64>(
                mixed - source->bufferStart, 0, source->bufferedEnd(channels) - source->bufferStart);
            source->buffered.erase(source->buffered.begin(), source->buffered.begin() + used * channels);
            source->bufferStart += used;
        }
        if (const int r = avcodec_send_frame(encoder, frame); r < 0)
            return averror(r);
        return writeEncoded();
    }

    // Encodes every whole encoder frame that all sources have reached (or ended before).
    std::optional<QString> mixReady(bool draining)
    {
        const qint64 frameSize = encoder->frame_size;
        for (;;) {
            // The largest value stands for "no track still running". Otherwise this becomes the
            // end of the running track that is furthest behind, since past that point a sample
            // might still arrive. For example, with tracks at 5000 and 4200, mixed 3072 and a
            // frame size of 1024, one frame is encoded up to 4096; the 104 left wait for the next
            // call.
            qint64 available = std::numeric_limits<qint64>::max();
            qint64 furthest = mixed;
            for (const auto &source : sources) {
                furthest = std::max(furthest, source->bufferedEnd(channels));
                if (!source->ended)
                    available = std::min(available, source->bufferedEnd(channels));
            }
            if (available == std::numeric_limits<qint64>::max())
                available = furthest; // every source ended: mix out what is left
            qint64 frames = std::min(available - mixed, frameSize);
            // A short frame goes out only while draining, as the last one, because the encoder
            // accepts a smaller frame only at the end. Zero frames left ends the loop in either
            // case.
            if (frames < frameSize && !(draining && frames > 0))
                return std::nullopt;
            if (auto failure = encodeMixed(frames))
                return failure;
        }
    }

    std::optional<QString> addDecoded(Source &source)
    {
        // A frame without a timestamp is taken to follow on from the one before. Otherwise its
        // time is converted to mix frames: 22050 in a time base of 1/44100 is half a second and
        // becomes 24000.
        const qint64 start = decoded->best_effort_timestamp == AV_NOPTS_VALUE
            ? source.clock.position()
            : av_rescale_q(
                decoded->best_effort_timestamp, input->streams[source.streamIndex]->time_base, sampleTimeBase);
        std::vector<float> converted(size_t(decoded->nb_samples + 256) * size_t(channels));
        uint8_t *out[1] = { reinterpret_cast<uint8_t *>(converted.data()) };
        const int frames = swr_convert(source.converter, out, decoded->nb_samples + 256,
            const_cast<const uint8_t **>(decoded->extended_data), decoded->nb_samples);
        if (frames < 0)
            return averror(frames);
        // The buffer always ends where the track's clock stands.
        if (source.buffered.empty())
            source.bufferStart = source.clock.position();
        const auto placement = source.clock.place(start, frames);
        // Silence fills a gap before the frame, and `skip` leaves out its beginning. The counts
        // are in frames, hence the factor of `channels` on each.
        source.buffered.insert(source.buffered.end(), size_t(placement.silence * channels), 0.0f);
        source.buffered.insert(source.buffered.end(), converted.begin() + placement.skip * channels,
            converted.begin() + (placement.skip + placement.keep) * channels);
        return std::nullopt;
    }

    std::optional<QString> decode(Source &source, const AVPacket *input)
    {
        // A null packet tells the decoder that no more will come, which makes it release the
        // frames it held back. The parameter hides the member `input` here; addDecoded() uses the
        // member.
        int r = avcodec_send_packet(source.decoder, input);
        if (r < 0 && r != AVERROR_EOF)
            return averror(r);
        // One packet can yield several frames or none. Taking them all leaves the decoder ready to
        // accept the next packet.
        for (;;) {
            r = avcodec_receive_frame(source.decoder, decoded);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return std::nullopt;
            if (r < 0)
                return averror(r);
            auto failure = addDecoded(source);
            av_frame_unref(decoded);
            if (failure)
                return failure;
        }
    }
};

// O_EXCL makes this fail if the name exists, so no other file is overwritten. The file is readable
// by its owner alone from the start, and it keeps that mode when FFmpeg opens it again and when it
// is renamed over the movie.
std::optional<QString> createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(strerror(errno));
    ::close(fd);
    return std::nullopt;
}

} // namespace

Result mixToOneTrack(const QString &moviePath, int channels)
{
    Result result;
    // First: the mix frees what it holds through the library.
    if (QString reason; !ffmpegLibrary().load(&reason)) {
        result.failure = reason;
        return result;
    }
    Mix mix;
    mix.moviePath = moviePath;
    mix.channels = channels == 1 ? 1 : 2;
    const QByteArray movieName = QFile::encodeName(moviePath);

    // Closes the new file before removing it, and removes it only if this run made it.
    // avio_closep() clears the pointer, so the destructor of `mix` does not close it a second
    // time.
    auto fail = [&](const QString &why) {
        if (mix.outputCreated) {
            if (mix.output && mix.output->pb)
                avio_closep(&mix.output->pb);
            QFile::remove(mix.mixPath);
        }
        result.failure = why;
        return result;
    };

    int r = avformat_open_input(&mix.input, movieName.constData(), nullptr, nullptr);
    if (r < 0)
        return fail(averror(r));
    if ((r = avformat_find_stream_info(mix.input, nullptr)) < 0)
        return fail(averror(r));
    std::vector<int> audioIndices;
    for (unsigned i = 0; i < mix.input->nb_streams; ++i) {
        const AVCodecParameters *p = mix.input->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO)
            audioIndices.push_back(int(i));
        else if (p->codec_type == AVMEDIA_TYPE_VIDEO && mix.videoIndex < 0)
            mix.videoIndex = int(i);
    }
    // Returns before any file is made, with `mixed` false and no failure, which tells the caller
    // the movie is fine as it is.
    if (audioIndices.size() < 2 || mix.videoIndex < 0)
        return result; // nothing to mix

    // Shared by the converters, the encoder and the mix frame, so that their channel counts agree
    // with the stride used in the buffers.
    AVChannelLayout layout {};
    av_channel_layout_default(&layout, mix.channels);
    for (int index : audioIndices) {
        auto source = std::make_unique<Source>();
        source->streamIndex = index;
        const AVCodecParameters *p = mix.input->streams[index]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(p->codec_id);
        source->decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!source->decoder || avcodec_parameters_to_context(source->decoder, p) < 0
            || avcodec_open2(source->decoder, codec, nullptr) < 0)
            return fail(QStringLiteral("The tracks could not be read."));
        source->decoder->pkt_timebase = mix.input->streams[index]->time_base;
        // Brings each track to interleaved float at the mix's rate and layout, whatever its own;
        // the summing relies on this.
        if (swr_alloc_set_opts2(&source->converter, &layout, AV_SAMPLE_FMT_FLT, sampleRate, &source->decoder->ch_layout,
                source->decoder->sample_fmt, source->decoder->sample_rate, 0, nullptr)
                < 0
            || swr_init(source->converter) < 0)
            return fail(QStringLiteral("The tracks could not be read."));
        mix.sources.push_back(std::move(source));
    }

    const QFileInfo movie(moviePath);
    // The new file lies in the movie's own folder because rename() works only within one file
    // system.
    mix.mixPath = movie.absolutePath() + QStringLiteral("/Framewright-mix-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mp4");
    const QByteArray mixName = QFile::encodeName(mix.mixPath);
    if (auto failure = createPrivateFile(mix.mixPath))
        return fail(*failure);
    mix.outputCreated = true;

    if ((r = avformat_alloc_output_context2(&mix.output, nullptr, "mp4", mixName.constData())) < 0)
        return fail(averror(r));
    const AVStream *videoIn = mix.input->streams[mix.videoIndex];
    mix.videoOut = avformat_new_stream(mix.output, nullptr);
    if (!mix.videoOut || avcodec_parameters_copy(mix.videoOut->codecpar, videoIn->codecpar) < 0)
        return fail(QStringLiteral("The mixed recording could not be written."));
    // The tag belongs to the source container; zero lets the MP4 muxer choose one that it accepts.
    mix.videoOut->codecpar->codec_tag = 0;
    mix.videoOut->time_base = videoIn->time_base;
    mix.videoOut->avg_frame_rate = videoIn->avg_frame_rate;

    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    mix.encoder = aac ? avcodec_alloc_context3(aac) : nullptr;
    if (!mix.encoder)
        return fail(QStringLiteral("The mixed recording could not be written."));
    mix.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    mix.encoder->sample_rate = sampleRate;
    av_channel_layout_copy(&mix.encoder->ch_layout, &layout);
    mix.encoder->bit_rate = RecordingBitRates::audio(mix.channels);
    mix.encoder->time_base = sampleTimeBase;
    // MP4 keeps the encoder's setup data in the file header instead of in the packets. The flag
    // has to be set before the encoder is opened, and the stream's parameters are copied after
    // that, when the data exists.
    if (mix.output->oformat->flags & AVFMT_GLOBALHEADER)
        mix.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(mix.encoder, aac, nullptr) < 0)
        return fail(QStringLiteral("The mixed recording could not be written."));
    mix.audioOut = avformat_new_stream(mix.output, nullptr);
    if (!mix.audioOut || avcodec_parameters_from_context(mix.audioOut->codecpar, mix.encoder) < 0)
        return fail(QStringLiteral("The mixed recording could not be written."));
    mix.audioOut->time_base = sampleTimeBase;

    mix.frame = av_frame_alloc();
    mix.decoded = av_frame_alloc();
    mix.packet = av_packet_alloc();
    if (!mix.frame || !mix.decoded || !mix.packet)
        return fail(QStringLiteral("The mix could not start."));
    mix.frame->format = AV_SAMPLE_FMT_FLTP;
    // The encoder's frame size is known only once it is open. The buffer is allocated for a full
    // frame, the most encodeMixed() ever fills.
    mix.frame->nb_samples = mix.encoder->frame_size;
    mix.frame->sample_rate = sampleRate;
    av_channel_layout_copy(&mix.frame->ch_layout, &layout);
    if (av_frame_get_buffer(mix.frame, 0) < 0)
        return fail(QStringLiteral("The mix could not start."));

    if ((r = avio_open(&mix.output->pb, mixName.constData(), AVIO_FLAG_WRITE)) < 0)
        return fail(averror(r));
    if ((r = avformat_write_header(mix.output, nullptr)) < 0)
        return fail(averror(r));

    // Separate from mix.packet, which writeEncoded() reuses while this one still holds the packet
    // just read.
    AVPacket *read = av_packet_alloc();
    std::optional<QString> failure;
    // Failures leave the loop instead of returning, so that `read` is freed below on each path.
    while (!failure) {
        r = av_read_frame(mix.input, read);
        if (r == AVERROR_EOF)
            break;
        if (r < 0) {
            failure = averror(r);
            break;
        }
        if (read->stream_index == mix.videoIndex) {
            // Video passes untouched: the same bytes, only its times moved to the new stream's base.
            av_packet_rescale_ts(read, videoIn->time_base, mix.videoOut->time_base);
            read->stream_index = mix.videoOut->index;
            // The byte position in the old file means nothing in the new one.
            read->pos = -1;
            if ((r = av_interleaved_write_frame(mix.output, read)) < 0)
                failure = averror(r);
        } else {
            // Packets of streams that are neither the chosen video nor a source match nothing here
            // and are left out of the new file.
            for (const auto &source : mix.sources) {
                if (source->streamIndex == read->stream_index) {
                    failure = mix.decode(*source, read);
                    break;
                }
            }
            if (!failure)
                failure = mix.mixReady(false);
        }
        av_packet_unref(read);
    }
    av_packet_free(&read);
    // Every decoder is emptied before the final mix, since a track's last frames may come out only
    // now. With all of them marked as ended, mixReady() runs to the end of the longest track.
    for (const auto &source : mix.sources) {
        if (failure)
            break;
        failure = mix.decode(*source, nullptr);
        source->ended = true;
    }
    if (!failure)
        failure = mix.mixReady(true);
    if (!failure) {
        // A null frame starts the encoder's flush; writeEncoded() then collects packets until the
        // encoder reports its end.
        avcodec_send_frame(mix.encoder, nullptr);
        failure = mix.writeEncoded();
    }
    if (!failure && (r = av_write_trailer(mix.output)) < 0)
        failure = averror(r);
    // Closing writes out what is still buffered, so a full disk may show only here. It has to
    // succeed before the rename, or an incomplete file could replace the movie.
    if (!failure && (r = avio_closep(&mix.output->pb)) < 0)
        failure = averror(r);
    if (failure)
        return fail(*failure);

    // The complete mix takes the movie's place in one step.
    if (::rename(mixName.constData(), movieName.constData()) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    result.mixed = true;
    return result;
}

} // namespace MovieMixdown
