#pragma once

#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

// Planar 4:2:0 pictures scaled with libyuv while they are still in YUV, where a pixel is 1.5 bytes.
namespace Yuv420Scaling {

// A 4:2:0 picture that a frame or one of the caller's buffers holds.
struct Planes
{
    const std::uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    int yStride = 0, uvStride = 0;
    int width = 0, height = 0;
};

// A 4:2:0 picture of `size` laid out in `into` (resized to fit), to be written.
struct Buffer
{
    std::uint8_t *y, *u, *v;
    int width, height, chromaWidth;

    Planes planes() const { return { y, u, v, width, chromaWidth, width, height }; }
};
Buffer layout(QSize size, std::vector<std::uint8_t> &into);

// `from` at `size`. A picture at least twice the target's size is first halved, each pixel the
// average of four, as often as that holds; the rest is bilinear. So every target pixel still averages
// the source area it covers, as swscale's downscaling does, without libyuv's general box filter,
// which is slow for ratios that are not whole. The steps take turns in the two buffers, which hold
// the result; `from` itself when it already has the size. Nothing when libyuv refuses.
std::optional<Planes> scaled(const Planes &from, QSize size, std::vector<std::uint8_t> (&buffers)[2]);

} // namespace Yuv420Scaling
