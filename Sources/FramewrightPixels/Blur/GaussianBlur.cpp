/*
 * Blurs an image with two one-dimensional passes over float channels, and builds a reduced,
 * blurred copy for a card. GaussianBlur::blurred unpacks the pixels, runs pass along rows and then
 * along columns with weights from kernel, and packs the result. CardCurtain::blurred shrinks wide
 * images first, which also limits the work of the blur.
 */
#include "FramewrightPixels/Blur/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Weights reach three sigmas to either side: sigma 2 gives radius 6 and 13 weights. Sigma must be
// above zero, which the caller ensures.
std::vector<float> kernel(double sigma)
{
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> weights(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        weights[size_t(i + radius)] = float(w);
        sum += w;
    }
    // Scales the weights to a sum of 1, so that an evenly coloured area keeps its value.
    for (float &w : weights)
        w = float(w / sum);
    return weights;
}

// One pass along rows (or, with `vertical`, along columns) from `source` into `target`; both hold
// four floats per pixel.
void pass(const std::vector<float> &source, std::vector<float> &target, int width, int height,
    const std::vector<float> &weights, bool vertical)
{
    // The weight count is odd, 2 * radius + 1, so integer division recovers the radius: 13 / 2 is
    // 6.
    const int radius = int(weights.size() / 2);
    const int lines = vertical ? width : height;
    const int length = vertical ? height : width;
    for (int line = 0; line < lines; ++line) {
        for (int at = 0; at < length; ++at) {
            float sum[4] = { 0, 0, 0, 0 };
            for (int k = -radius; k <= radius; ++k) {
                // Positions beyond an edge repeat the edge pixel, also when the radius exceeds the
                // line.
                const int along = std::clamp(at + k, 0, length - 1);
                const int x = vertical ? line : along;
                const int y = vertical ? along : line;
                const float *p = &source[(size_t(y) * size_t(width) + size_t(x)) * 4];
                const float w = weights[size_t(k + radius)];
                sum[0] += p[0] * w;
                sum[1] += p[1] * w;
                sum[2] += p[2] * w;
                sum[3] += p[3] * w;
            }
            const int x = vertical ? line : at;
            const int y = vertical ? at : line;
            std::copy(sum, sum + 4, &target[(size_t(y) * size_t(width) + size_t(x)) * 4]);
        }
    }
}

} // namespace

namespace GaussianBlur {

QImage blurred(const QImage &image, double sigma)
{
    if (image.isNull())
        return {};
    // Premultiplied channels keep the hidden colour of transparent pixels from bleeding into their
    // neighbours.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The negated test also catches NaN; such images come back converted but not blurred.
    if (!(sigma > 0) || !std::isfinite(sigma))
        return source;
    const int width = source.width();
    const int height = source.height();
    std::vector<float> a(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            float *p = &a[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = float(qAlpha(row[x]));
            p[1] = float(qRed(row[x]));
            p[2] = float(qGreen(row[x]));
            p[3] = float(qBlue(row[x]));
        }
    }
    std::vector<float> b(a.size());
    const std::vector<float> weights = kernel(sigma);
    // The buffers swap roles, so the finished pixels end up in a. A pass cannot work in place,
    // because it still reads neighbours it would have overwritten.
    pass(a, b, width, height, weights, false);
    pass(b, a, width, height, weights, true);
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    // A new image starts with ratio 1, so the original's must be carried over.
    result.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float *p = &a[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const auto channel = [](float v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
            // Alpha is rounded first because it caps the three colours below.
            const int alpha = channel(p[0]);
            // Premultiplied channels never exceed their alpha.
            row[x] = qRgba(
                std::min(channel(p[1]), alpha), std::min(channel(p[2]), alpha), std::min(channel(p[3]), alpha), alpha);
        }
    }
    return result;
}

} // namespace GaussianBlur

namespace CardCurtain {

// For example, 840 x 500 becomes 420 x 250. A 5000 x 2 strip would round to height 0, so the
// height is held at 1 or more.
QSize scaledSize(const QSize &size)
{
    if (size.isEmpty() || size.width() <= maxWidth)
        return size;
    const double scale = double(maxWidth) / size.width();
    return QSize(maxWidth, std::max(1, int(std::lround(size.height() * scale))));
}

// A width of 420 gives sigma 12.6, hence a kernel radius of 38.
double sigma(const QSize &scaled)
{
    return sigmaShare * scaled.width();
}

QImage blurred(const QImage &image)
{
    if (image.isNull())
        return {};
    const QSize scaled = scaledSize(image.size());
    const QImage copy
        = scaled == image.size() ? image : image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Sigma follows the reduced width, not the original one.
    return GaussianBlur::blurred(copy, sigma(scaled));
}

} // namespace CardCurtain
