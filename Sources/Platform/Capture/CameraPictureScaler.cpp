#include "Platform/Capture/CameraPictureScaler.h"

#include "FramewrightCore/Recording/CameraBubbleLayout.h"

#include <QRect>

#include <optional>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// A picture in planar 4:2:0 that one of the scaler's buffers or the frame holds.
struct Planes420
{
    const std::uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    int yStride = 0, uvStride = 0;
    int width = 0, height = 0;
};

// Lays out `into` for a 4:2:0 picture of `size`.
struct Layout420
{
    std::uint8_t *y, *u, *v;
    int width, height, chromaWidth;
};

Layout420 layout(QSize size, std::vector<std::uint8_t> &into)
{
    const int width = size.width(), height = size.height();
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const size_t lumaBytes = size_t(width) * size_t(height);
    const size_t chromaBytes = size_t(chromaWidth) * size_t(chromaHeight);
    into.resize(lumaBytes + 2 * chromaBytes);
    std::uint8_t *y = into.data();
    return { y, y + lumaBytes, y + lumaBytes + chromaBytes, width, height, chromaWidth };
}

Planes420 planes(const Layout420 &to)
{
    return { to.y, to.u, to.v, to.width, to.chromaWidth, to.width, to.height };
}

// The frame as 4:2:0 planes: itself when it is, else brought there at its own size in `buffer`, which
// costs less than the general conversion does. Nothing for a format libyuv does not take.
std::optional<Planes420> asPlanes420(const AVFrame *frame, std::vector<std::uint8_t> &buffer)
{
    const int width = frame->width, height = frame->height;
    switch (frame->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        if (frame->linesize[1] != frame->linesize[2])
            return std::nullopt;
        return Planes420 { frame->data[0], frame->data[1], frame->data[2], frame->linesize[0], frame->linesize[1],
            width, height };
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: {
        const Layout420 to = layout(QSize(width, height), buffer);
        if (libyuv::I422ToI420(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                frame->linesize[2], to.y, to.width, to.u, to.chromaWidth, to.v, to.chromaWidth, width, height)
            != 0)
            return std::nullopt;
        return planes(to);
    }
    case AV_PIX_FMT_YUYV422: {
        const Layout420 to = layout(QSize(width, height), buffer);
        if (libyuv::YUY2ToI420(frame->data[0], frame->linesize[0], to.y, to.width, to.u, to.chromaWidth, to.v,
                to.chromaWidth, width, height)
            != 0)
            return std::nullopt;
        return planes(to);
    }
    default:
        return std::nullopt;
    }
}

bool fullRange(const AVFrame *frame)
{
    return frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P
        || frame->color_range == AVCOL_RANGE_JPEG;
}

} // namespace

CameraPictureScaler::~CameraPictureScaler()
{
    sws_freeContext(m_scaler);
}

QImage CameraPictureScaler::picture(AVFrame *frame, QSize size, bool mirrored)
{
    if (frame->width <= 0 || frame->height <= 0 || size.isEmpty())
        return {};
    const QRect crop = CameraBubbleLayout::pictureCrop(QSize(frame->width, frame->height), size);
    frame->crop_left = size_t(crop.left());
    frame->crop_top = size_t(crop.top());
    frame->crop_right = size_t(frame->width - crop.right() - 1);
    frame->crop_bottom = size_t(frame->height - crop.bottom() - 1);
    // FFmpeg cuts hardware and bit-packed formats at the right and bottom only: such a picture
    // fills the bubble off centre. One it cannot cut at all is scaled whole.
    if (av_frame_apply_cropping(frame, AV_FRAME_CROP_UNALIGNED) < 0)
        frame->crop_left = frame->crop_top = frame->crop_right = frame->crop_bottom = 0;
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (withLibyuv(frame, image, mirrored) || withSwscale(frame, image, mirrored))
        return image;
    return {};
}

// The formats cameras and generated pictures mostly deliver: scaled while still in YUV, where a
// pixel is 1.5 bytes, and converted at the bubble's size only. Halving while the picture is at
// least twice the bubble's size keeps each pixel the average of what it covers, as swscale's
// downscaling does, without libyuv's general box filter, which is slow for ratios that are not
// whole. The conversion uses swscale's BT.601 coefficients.
bool CameraPictureScaler::withLibyuv(const AVFrame *frame, QImage &image, bool mirrored)
{
    std::optional<Planes420> from = asPlanes420(frame, m_buffers[0]);
    if (!from)
        return false;
    const QSize size = image.size();
    int buffer = 1;
    const auto scaled = [&](QSize to, libyuv::FilterMode filter) {
        const Layout420 into = layout(to, m_buffers[buffer]);
        buffer = buffer == 1 ? 2 : 1;
        const bool ok = libyuv::I420Scale(from->y, from->yStride, from->u, from->uvStride, from->v, from->uvStride,
                            from->width, from->height, into.y, into.width, into.u, into.chromaWidth, into.v,
                            into.chromaWidth, into.width, into.height, filter)
            == 0;
        from = planes(into);
        return ok;
    };
    while (from->width >= 2 * size.width() && from->height >= 2 * size.height()) {
        if (!scaled(QSize(from->width / 2, from->height / 2), libyuv::kFilterBox))
            return false;
    }
    if (QSize(from->width, from->height) != size && !scaled(size, libyuv::kFilterBilinear))
        return false;
    if (mirrored) {
        const Layout420 into = layout(size, m_buffers[buffer]);
        if (libyuv::I420Mirror(from->y, from->yStride, from->u, from->uvStride, from->v, from->uvStride, into.y,
                into.width, into.u, into.chromaWidth, into.v, into.chromaWidth, into.width, into.height)
            != 0)
            return false;
        from = planes(into);
    }
    const auto convert = fullRange(frame) ? libyuv::J420ToARGB : libyuv::I420ToARGB;
    return convert(from->y, from->yStride, from->u, from->uvStride, from->v, from->uvStride, image.bits(),
               int(image.bytesPerLine()), size.width(), size.height())
        == 0;
}

bool CameraPictureScaler::withSwscale(const AVFrame *frame, QImage &image, bool mirrored)
{
    m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height, AVPixelFormat(frame->format), image.width(),
        image.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return false;
    uint8_t *planes[4] = { image.bits(), nullptr, nullptr, nullptr };
    int strides[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (mirrored)
        image = std::move(image).mirrored(true, false);
    return true;
}
