#include "Platform/Media/FfmpegLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

LateLibrary &ffmpegLibrary()
{
    static LateLibrary library(QStringLiteral("FFmpeg"),
        {
            "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
            "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
            "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
            "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
            "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
        });
    return library;
}

// The functions the program calls, forwarded to the loaded libraries. Hidden: FFmpeg's libraries call
// each other, and must bind to one another, not to these.
#pragma GCC visibility push(hidden)

extern "C" AVBufferRef *av_buffer_create(
    uint8_t *data, size_t size, void (*free)(void *opaque, uint8_t *data), void *opaque, int flags)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_buffer_create, data, size, free, opaque, flags);
}

extern "C" int av_channel_layout_copy(AVChannelLayout *dst, const AVChannelLayout *src)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_channel_layout_copy, dst, src);
}

extern "C" void av_channel_layout_default(AVChannelLayout *ch_layout, int nb_channels)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_channel_layout_default, ch_layout, nb_channels);
}

extern "C" void av_channel_layout_uninit(AVChannelLayout *channel_layout)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_channel_layout_uninit, channel_layout);
}

extern "C" double av_display_rotation_get(const int32_t matrix[9])
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_display_rotation_get, matrix);
}

extern "C" int av_find_best_stream(AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
    const AVCodec **decoder_ret, int flags)
{
    FW_LATE_FORWARD(
        ffmpegLibrary(), av_find_best_stream, ic, type, wanted_stream_nb, related_stream, decoder_ret, flags);
}

extern "C" const AVInputFormat *av_find_input_format(const char *short_name)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_find_input_format, short_name);
}

extern "C" void av_free(void *ptr)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_free, ptr);
}

extern "C" void av_freep(void *ptr)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_freep, ptr);
}

extern "C" AVFrame *av_frame_alloc(void)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_frame_alloc);
}

extern "C" int av_frame_apply_cropping(AVFrame *frame, int flags)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_frame_apply_cropping, frame, flags);
}

extern "C" void av_frame_free(AVFrame **frame)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_frame_free, frame);
}

extern "C" int av_frame_get_buffer(AVFrame *frame, int align)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_frame_get_buffer, frame, align);
}

extern "C" int av_frame_make_writable(AVFrame *frame)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_frame_make_writable, frame);
}

extern "C" int av_frame_ref(AVFrame *dst, const AVFrame *src)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_frame_ref, dst, src);
}

extern "C" void av_frame_unref(AVFrame *frame)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_frame_unref, frame);
}

extern "C" int av_image_get_linesize(enum AVPixelFormat pix_fmt, int width, int plane)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_image_get_linesize, pix_fmt, width, plane);
}

extern "C" int av_interleaved_write_frame(AVFormatContext *s, AVPacket *pkt)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_interleaved_write_frame, s, pkt);
}

extern "C" int av_log_get_level(void)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_log_get_level);
}

extern "C" void av_log_set_level(int level)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_log_set_level, level);
}

extern "C" void *av_malloc(size_t size)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_malloc, size);
}

extern "C" int av_opt_set(void *obj, const char *name, const char *val, int search_flags)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_opt_set, obj, name, val, search_flags);
}

extern "C" int av_opt_set_int(void *obj, const char *name, int64_t val, int search_flags)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_opt_set_int, obj, name, val, search_flags);
}

extern "C" AVPacket *av_packet_alloc(void)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_packet_alloc);
}

extern "C" void av_packet_free(AVPacket **pkt)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_packet_free, pkt);
}

extern "C" void av_packet_rescale_ts(AVPacket *pkt, AVRational tb_src, AVRational tb_dst)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_packet_rescale_ts, pkt, tb_src, tb_dst);
}

extern "C" void av_packet_unref(AVPacket *pkt)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_packet_unref, pkt);
}

extern "C" int av_pix_fmt_count_planes(enum AVPixelFormat pix_fmt)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_pix_fmt_count_planes, pix_fmt);
}

extern "C" const AVPixFmtDescriptor *av_pix_fmt_desc_get(enum AVPixelFormat pix_fmt)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_pix_fmt_desc_get, pix_fmt);
}

extern "C" int av_read_frame(AVFormatContext *s, AVPacket *pkt)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_read_frame, s, pkt);
}

extern "C" int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_rescale_q, a, bq, cq);
}

extern "C" int av_seek_frame(AVFormatContext *s, int stream_index, int64_t timestamp, int flags)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_seek_frame, s, stream_index, timestamp, flags);
}

extern "C" uint8_t *av_stream_get_side_data(const AVStream *stream, enum AVPacketSideDataType type, size_t *size)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_stream_get_side_data, stream, type, size);
}

extern "C" int av_strerror(int errnum, char *errbuf, size_t errbuf_size)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_strerror, errnum, errbuf, errbuf_size);
}

extern "C" int av_write_trailer(AVFormatContext *s)
{
    FW_LATE_FORWARD(ffmpegLibrary(), av_write_trailer, s);
}

extern "C" AVCodecContext *avcodec_alloc_context3(const AVCodec *codec)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_alloc_context3, codec);
}

extern "C" const AVCodec *avcodec_find_decoder(enum AVCodecID id)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_find_decoder, id);
}

extern "C" const AVCodec *avcodec_find_encoder(enum AVCodecID id)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_find_encoder, id);
}

extern "C" const AVCodec *avcodec_find_encoder_by_name(const char *name)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_find_encoder_by_name, name);
}

extern "C" void avcodec_flush_buffers(AVCodecContext *avctx)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_flush_buffers, avctx);
}

extern "C" void avcodec_free_context(AVCodecContext **avctx)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_free_context, avctx);
}

extern "C" int avcodec_open2(AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_open2, avctx, codec, options);
}

extern "C" int avcodec_parameters_copy(AVCodecParameters *dst, const AVCodecParameters *src)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_parameters_copy, dst, src);
}

extern "C" int avcodec_parameters_from_context(AVCodecParameters *par, const AVCodecContext *codec)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_parameters_from_context, par, codec);
}

extern "C" int avcodec_parameters_to_context(AVCodecContext *codec, const AVCodecParameters *par)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_parameters_to_context, codec, par);
}

extern "C" int avcodec_receive_frame(AVCodecContext *avctx, AVFrame *frame)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_receive_frame, avctx, frame);
}

extern "C" int avcodec_receive_packet(AVCodecContext *avctx, AVPacket *avpkt)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_receive_packet, avctx, avpkt);
}

extern "C" int avcodec_send_frame(AVCodecContext *avctx, const AVFrame *frame)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_send_frame, avctx, frame);
}

extern "C" int avcodec_send_packet(AVCodecContext *avctx, const AVPacket *avpkt)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avcodec_send_packet, avctx, avpkt);
}

extern "C" AVFormatContext *avformat_alloc_context(void)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_alloc_context);
}

extern "C" int avformat_alloc_output_context2(
    AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_alloc_output_context2, ctx, oformat, format_name, filename);
}

extern "C" void avformat_close_input(AVFormatContext **s)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_close_input, s);
}

extern "C" int avformat_find_stream_info(AVFormatContext *ic, AVDictionary **options)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_find_stream_info, ic, options);
}

extern "C" void avformat_free_context(AVFormatContext *s)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_free_context, s);
}

extern "C" AVStream *avformat_new_stream(AVFormatContext *s, const AVCodec *c)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_new_stream, s, c);
}

extern "C" int avformat_open_input(
    AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_open_input, ps, url, fmt, options);
}

extern "C" int avformat_seek_file(
    AVFormatContext *s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts, int flags)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_seek_file, s, stream_index, min_ts, ts, max_ts, flags);
}

extern "C" int avformat_write_header(AVFormatContext *s, AVDictionary **options)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avformat_write_header, s, options);
}

extern "C" AVIOContext *avio_alloc_context(unsigned char *buffer, int buffer_size, int write_flag, void *opaque,
    int (*read_packet)(void *opaque, uint8_t *buf, int buf_size),
    int (*write_packet)(void *opaque, uint8_t *buf, int buf_size),
    int64_t (*seek)(void *opaque, int64_t offset, int whence))
{
    FW_LATE_FORWARD(
        ffmpegLibrary(), avio_alloc_context, buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek);
}

extern "C" int avio_closep(AVIOContext **s)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avio_closep, s);
}

extern "C" void avio_context_free(AVIOContext **s)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avio_context_free, s);
}

extern "C" void avio_flush(AVIOContext *s)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avio_flush, s);
}

extern "C" int avio_open(AVIOContext **s, const char *url, int flags)
{
    FW_LATE_FORWARD(ffmpegLibrary(), avio_open, s, url, flags);
}

extern "C" int swr_alloc_set_opts2(struct SwrContext **ps, AVChannelLayout *out_ch_layout,
    enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout,
    enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx)
{
    FW_LATE_FORWARD(ffmpegLibrary(), swr_alloc_set_opts2, ps, out_ch_layout, out_sample_fmt, out_sample_rate,
        in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx);
}

extern "C" int swr_convert(struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in, int in_count)
{
    FW_LATE_FORWARD(ffmpegLibrary(), swr_convert, s, out, out_count, in, in_count);
}

extern "C" void swr_free(struct SwrContext **s)
{
    FW_LATE_FORWARD(ffmpegLibrary(), swr_free, s);
}

extern "C" int swr_init(struct SwrContext *s)
{
    FW_LATE_FORWARD(ffmpegLibrary(), swr_init, s);
}

extern "C" struct SwsContext *sws_alloc_context(void)
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_alloc_context);
}

extern "C" int sws_init_context(struct SwsContext *sws_context, SwsFilter *srcFilter, SwsFilter *dstFilter)
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_init_context, sws_context, srcFilter, dstFilter);
}

extern "C" int sws_scale(struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY,
    int srcSliceH, uint8_t *const dst[], const int dstStride[])
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_scale, c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}

extern "C" int sws_scale_frame(struct SwsContext *c, AVFrame *dst, const AVFrame *src)
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_scale_frame, c, dst, src);
}

extern "C" void sws_freeContext(struct SwsContext *swsContext)
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_freeContext, swsContext);
}

extern "C" struct SwsContext *sws_getCachedContext(struct SwsContext *context, int srcW, int srcH,
    enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter,
    SwsFilter *dstFilter, const double *param)
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_getCachedContext, context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags,
        srcFilter, dstFilter, param);
}

extern "C" const int *sws_getCoefficients(int colorspace)
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_getCoefficients, colorspace);
}

extern "C" struct SwsContext *sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
    enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param)
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_getContext, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter,
        dstFilter, param);
}

extern "C" int sws_setColorspaceDetails(struct SwsContext *c, const int inv_table[4], int srcRange, const int table[4],
    int dstRange, int brightness, int contrast, int saturation)
{
    FW_LATE_FORWARD(ffmpegLibrary(), sws_setColorspaceDetails, c, inv_table, srcRange, table, dstRange, brightness,
        contrast, saturation);
}

#pragma GCC visibility pop
