#include "Platform/Media/PlanarPicture.h"

#include "Platform/Media/FfmpegLibrary.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

AVPixelFormat pixelFormat(PlanarPicture::Layout layout)
{
    switch (layout) {
    case PlanarPicture::Layout::yuv420p:
        return AV_PIX_FMT_YUV420P;
    case PlanarPicture::Layout::yuv422p:
        return AV_PIX_FMT_YUV422P;
    case PlanarPicture::Layout::yuv444p:
        return AV_PIX_FMT_YUV444P;
    case PlanarPicture::Layout::nv12:
        return AV_PIX_FMT_NV12;
    case PlanarPicture::Layout::nv21:
        return AV_PIX_FMT_NV21;
    case PlanarPicture::Layout::bgra:
        return AV_PIX_FMT_BGRA;
    case PlanarPicture::Layout::rgba:
        return AV_PIX_FMT_RGBA;
    case PlanarPicture::Layout::argb:
        return AV_PIX_FMT_ARGB;
    case PlanarPicture::Layout::abgr:
        return AV_PIX_FMT_ABGR;
    case PlanarPicture::Layout::p010:
        return AV_PIX_FMT_P010LE;
    }
    return AV_PIX_FMT_NONE;
}

bool isYuv(PlanarPicture::Layout layout)
{
    switch (layout) {
    case PlanarPicture::Layout::bgra:
    case PlanarPicture::Layout::rgba:
    case PlanarPicture::Layout::argb:
    case PlanarPicture::Layout::abgr:
        return false;
    default:
        return true;
    }
}

} // namespace

PlanarPicture::PlanarPicture() = default;

PlanarPicture::~PlanarPicture()
{
    // A picture that never converted has not loaded FFmpeg, and need not load it now.
    if (m_scaler)
        sws_freeContext(m_scaler);
}

QImage PlanarPicture::toImage(const Planes &planes)
{
    const QSize size = planes.size;
    if (size.isEmpty() || !planes.data[0] || !ffmpegLibrary().load())
        return {};
    m_scaler = sws_getCachedContext(m_scaler, size.width(), size.height(), pixelFormat(planes.layout), size.width(),
        size.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return {};
    if (isYuv(planes.layout)) {
        const int *coefficients = sws_getCoefficients(planes.bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(m_scaler, coefficients, planes.fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT),
            1, 0, 1 << 16, 1 << 16);
    }
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    return m_target.scale(m_scaler, planes.data.data(), planes.strides.data(), size.height(), AV_PIX_FMT_BGRA, image)
        ? image
        : QImage();
}
