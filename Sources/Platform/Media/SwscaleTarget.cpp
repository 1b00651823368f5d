#include "Platform/Media/SwscaleTarget.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// FFmpeg's own frames are aligned this far for its widest vector code.
constexpr int kAlignment = 64;
// Rows are made this many pixels wider than a whole number of blocks of this many pixels: more
// than the widest block libswscale writes in one go today.
constexpr int kBlockPixels = 32;

int paddedWidth(int width)
{
    return (width + kBlockPixels - 1) / kBlockPixels * kBlockPixels + kBlockPixels;
}

bool fits(QSize size, const uchar *target, qsizetype targetStride)
{
    return !size.isEmpty() && target && targetStride >= qsizetype(size.width()) * 4;
}

} // namespace

SwscaleTarget::SwscaleTarget() = default;

SwscaleTarget::~SwscaleTarget()
{
    // A target that never scaled has not loaded FFmpeg, and need not load it now.
    if (m_frame)
        av_frame_free(&m_frame);
}

bool SwscaleTarget::prepare(QSize size, int format)
{
    if (m_frame && m_size == size && m_format == format)
        return true;
    if (m_frame)
        av_frame_free(&m_frame);
    m_size = QSize();
    m_frame = av_frame_alloc();
    if (!m_frame)
        return false;
    // The rows are made for the wider picture; the frame then says the picture's own size, which the
    // scaler's frame calls expect.
    m_frame->width = paddedWidth(size.width());
    m_frame->height = size.height() + 1;
    m_frame->format = format;
    if (av_frame_get_buffer(m_frame, kAlignment) < 0) {
        av_frame_free(&m_frame);
        return false;
    }
    m_frame->width = size.width();
    m_frame->height = size.height();
    m_size = size;
    m_format = format;
    return true;
}

void SwscaleTarget::copyOut(QSize size, uchar *target, qsizetype targetStride) const
{
    const size_t rowBytes = size_t(size.width()) * 4;
    for (int row = 0; row < size.height(); ++row)
        std::memcpy(
            target + qsizetype(row) * targetStride, m_frame->data[0] + qsizetype(row) * m_frame->linesize[0], rowBytes);
}

bool SwscaleTarget::scale(
    SwsContext *scaler, const AVFrame *source, QSize size, int format, uchar *target, qsizetype targetStride)
{
    if (!scaler || !source || !fits(size, target, targetStride) || !prepare(size, format))
        return false;
    if (sws_scale_frame(scaler, m_frame, source) < 0)
        return false;
    copyOut(size, target, targetStride);
    return true;
}

bool SwscaleTarget::scale(SwsContext *scaler, const std::uint8_t *const planes[], const int strides[], int sourceHeight,
    QSize size, int format, uchar *target, qsizetype targetStride)
{
    if (!scaler || !planes || !fits(size, target, targetStride) || !prepare(size, format))
        return false;
    if (sws_scale(scaler, planes, strides, 0, sourceHeight, m_frame->data, m_frame->linesize) != size.height())
        return false;
    copyOut(size, target, targetStride);
    return true;
}

bool SwscaleTarget::scale(SwsContext *scaler, const AVFrame *source, int format, QImage &target)
{
    if (target.isNull() || target.depth() != 32)
        return false;
    return scale(scaler, source, target.size(), format, target.bits(), target.bytesPerLine());
}

bool SwscaleTarget::scale(SwsContext *scaler, const std::uint8_t *const planes[], const int strides[], int sourceHeight,
    int format, QImage &target)
{
    if (target.isNull() || target.depth() != 32)
        return false;
    return scale(scaler, planes, strides, sourceHeight, target.size(), format, target.bits(), target.bytesPerLine());
}
