#pragma once

#include <QImage>

// A separable Gaussian blur whose edges are extended (clamped), so that the border keeps its colour
// instead of fading. The result has the image's size, in premultiplied ARGB32.
namespace GaussianBlur {

QImage blurred(const QImage &image, double sigma);

} // namespace GaussianBlur

// The curtain of a quick-access card: a blurred copy at most 420 pixels wide (never enlarged) with a
// sigma of 0.03 times its width.
namespace CardCurtain {

constexpr int maxWidth = 420;
constexpr double sigmaShare = 0.03;

QSize scaledSize(const QSize &size);
double sigma(const QSize &scaled);
// Null for a null image.
QImage blurred(const QImage &image);

} // namespace CardCurtain
