#include "Platform/Media/Yuv420Scaling.h"

#include <libyuv/scale.h>

namespace Yuv420Scaling {

Buffer layout(QSize size, std::vector<std::uint8_t> &into)
{
    const int width = size.width(), height = size.height();
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const size_t lumaBytes = size_t(width) * size_t(height);
    const size_t chromaBytes = size_t(chromaWidth) * size_t(chromaHeight);
    into.resize(lumaBytes + 2 * chromaBytes);
    std::uint8_t *y = into.data();
    return { y, y + lumaBytes, y + lumaBytes + chromaBytes, width, height, chromaWidth };
}

std::optional<Planes> scaled(const Planes &from, QSize size, std::vector<std::uint8_t> (&buffers)[2])
{
    if (size.isEmpty())
        return std::nullopt;
    Planes planes = from;
    int buffer = 0;
    const auto step = [&](QSize to, libyuv::FilterMode filter) {
        const Buffer into = layout(to, buffers[buffer]);
        buffer = 1 - buffer;
        const bool ok = libyuv::I420Scale(planes.y, planes.yStride, planes.u, planes.uvStride, planes.v,
                            planes.uvStride, planes.width, planes.height, into.y, into.width, into.u, into.chromaWidth,
                            into.v, into.chromaWidth, into.width, into.height, filter)
            == 0;
        planes = into.planes();
        return ok;
    };
    while (planes.width >= 2 * size.width() && planes.height >= 2 * size.height()) {
        if (!step(QSize(planes.width / 2, planes.height / 2), libyuv::kFilterBox))
            return std::nullopt;
    }
    if (QSize(planes.width, planes.height) != size && !step(size, libyuv::kFilterBilinear))
        return std::nullopt;
    return planes;
}

} // namespace Yuv420Scaling
