#pragma once

#include <QImage>

// Size-limited copies of an image for on-screen layers (quick-access cards, pins).
namespace LayerImage {

// The longest side a layer is given, in pixels.
constexpr int maxSide = 16384;

// The image itself when its longer side is at most maxSide, else a copy scaled down so that the
// longer side is maxSide (each side at least 1). The image itself when the copy cannot be made.
QImage fitting(const QImage &image, int maxSide);

// The centred crop of the given aspect (width ÷ height), then `fitting`. The whole image is used
// when the crop gives nothing (an aspect that is not a positive finite number included).
QImage filling(qreal aspect, const QImage &image, int maxSide);

} // namespace LayerImage
