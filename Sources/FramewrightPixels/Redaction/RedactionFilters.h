#pragma once

#include <QImage>

#include <optional>

// The two pictures that hide pixels without painting them over. Both keep the picture's pixel size
// and colour space and give 8-bit premultiplied ARGB.
namespace RedactionFilters {

// Blocks of about `block` pixels, each filled with the mean of the pixels it covers. The blocks
// divide the picture evenly: ceil(width / block) columns, ceil(height / block) rows, at least one.
std::optional<QImage> pixelated(const QImage &image, double block);

// The picture pixelated in blocks of 8 × scale pixels, then smoothed by a Gaussian of standard
// deviation 6 × scale pixels with the edge pixels repeated outwards. Working on the block grid
// instead of on pixels makes this exact for the blocks and fast enough to follow a drag.
std::optional<QImage> blurred(const QImage &image, double scale);

} // namespace RedactionFilters
