#include "Platform/Capture/CameraPictureScaler.h"

#include "FramewrightCore/Recording/CameraBubbleLayout.h"
#include "Platform/Media/Yuv420Scaling.h"

#include <QRect>

#include <cstdlib>
#include <mutex>
#include <optional>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using Yuv420Scaling::Planes;

// Where a picture's pixels return when its last holder lets it go.
struct Loan
{
    std::shared_ptr<CameraPictureMemory> memory;
    uchar *pixels = nullptr;
    std::size_t bytes = 0;
};

} // namespace

// Pictures of one size reuse the memory of those let go. A live camera's picture is the size of its
// bubble: fresh memory for every frame would cost the thread its pages' first touch each time.
// Pictures are let go on any thread.
struct CameraPictureMemory : std::enable_shared_from_this<CameraPictureMemory>
{
    static constexpr std::size_t kept = 4;

    std::mutex lock;
    std::size_t bytes = 0;
    std::vector<uchar *> free;

    ~CameraPictureMemory()
    {
        for (uchar *pixels : free)
            std::free(pixels);
    }

    QImage picture(QSize size)
    {
        const std::size_t needed = std::size_t(size.width()) * std::size_t(size.height()) * 4;
        uchar *pixels = nullptr;
        {
            const std::lock_guard guard(lock);
            if (needed != bytes) {
                for (uchar *old : free)
                    std::free(old);
                free.clear();
                bytes = needed;
            }
            if (!free.empty()) {
                pixels = free.back();
                free.pop_back();
            }
        }
        if (!pixels)
            pixels = static_cast<uchar *>(std::malloc(needed));
        if (!pixels)
            return {};
        auto *loan = new Loan { shared_from_this(), pixels, needed };
        return QImage(pixels, size.width(), size.height(), size.width() * 4, QImage::Format_RGB32, &giveBack, loan);
    }

    static void giveBack(void *info)
    {
        std::unique_ptr<Loan> loan(static_cast<Loan *>(info));
        CameraPictureMemory &memory = *loan->memory;
        {
            const std::lock_guard guard(memory.lock);
            if (loan->bytes == memory.bytes && memory.free.size() < kept) {
                memory.free.push_back(loan->pixels);
                return;
            }
        }
        std::free(loan->pixels);
    }
};

namespace {

// The frame as 4:2:0 planes: itself when it is, else brought there at its own size in `buffer`, which
// costs less than the general conversion does. Nothing for a format libyuv does not take.
std::optional<Planes> asPlanes420(const AVFrame *frame, std::vector<std::uint8_t> &buffer)
{
    const int width = frame->width, height = frame->height;
    switch (frame->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        if (frame->linesize[1] != frame->linesize[2])
            return std::nullopt;
        return Planes { frame->data[0], frame->data[1], frame->data[2], frame->linesize[0], frame->linesize[1], width,
            height };
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: {
        const Yuv420Scaling::Buffer to = Yuv420Scaling::layout(QSize(width, height), buffer);
        if (libyuv::I422ToI420(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                frame->linesize[2], to.y, to.width, to.u, to.chromaWidth, to.v, to.chromaWidth, width, height)
            != 0)
            return std::nullopt;
        return to.planes();
    }
    case AV_PIX_FMT_YUYV422: {
        const Yuv420Scaling::Buffer to = Yuv420Scaling::layout(QSize(width, height), buffer);
        if (libyuv::YUY2ToI420(frame->data[0], frame->linesize[0], to.y, to.width, to.u, to.chromaWidth, to.v,
                to.chromaWidth, width, height)
            != 0)
            return std::nullopt;
        return to.planes();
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
    if (!m_memory)
        m_memory = std::make_shared<CameraPictureMemory>();
    QImage image = m_memory->picture(size);
    if (image.isNull())
        return {};
    if (withLibyuv(frame, image, mirrored) || withSwscale(frame, image, mirrored))
        return image;
    return {};
}

// The formats cameras and generated pictures mostly deliver: scaled while still in YUV and
// converted at the bubble's size only. The conversion uses swscale's BT.601 coefficients.
bool CameraPictureScaler::withLibyuv(const AVFrame *frame, QImage &image, bool mirrored)
{
    const std::optional<Planes> whole = asPlanes420(frame, m_converted);
    if (!whole)
        return false;
    const QSize size = image.size();
    std::optional<Planes> from = Yuv420Scaling::scaled(*whole, size, m_scaled);
    if (!from)
        return false;
    if (mirrored) {
        const Yuv420Scaling::Buffer into = Yuv420Scaling::layout(size, m_mirrored);
        if (libyuv::I420Mirror(from->y, from->yStride, from->u, from->uvStride, from->v, from->uvStride, into.y,
                into.width, into.u, into.chromaWidth, into.v, into.chromaWidth, into.width, into.height)
            != 0)
            return false;
        from = into.planes();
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
    if (!m_swscaleTarget.scale(m_scaler, frame, AV_PIX_FMT_RGB32, image))
        return false;
    if (mirrored)
        image = std::move(image).mirrored(true, false);
    return true;
}
