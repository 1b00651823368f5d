#include "FramewrightPixels/Redaction/RedactionFilters.h"

#include "FramewrightPixels/Concurrency/ParallelFor.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace RedactionFilters {

namespace {

// The picture divided into blocks, with the mean premultiplied colour of each.
struct BlockGrid
{
    std::vector<int> xs; // column edges, xs.front() == 0, xs.back() == width
    std::vector<int> ys;
    std::vector<float> means; // rows × columns × 4, channels as the bytes lie in memory

    int columns() const { return int(xs.size()) - 1; }
    int rows() const { return int(ys.size()) - 1; }
    const float *mean(int row, int column) const
    {
        return means.data() + (size_t(row) * size_t(columns()) + size_t(column)) * 4;
    }
};

std::vector<int> edges(int length, double block)
{
    const int count = std::max(1, int(std::ceil(double(length) / block - 1e-9)));
    std::vector<int> result(size_t(count) + 1);
    for (int i = 0; i <= count; ++i)
        result[size_t(i)] = int(std::round(double(i) * double(length) / double(count)));
    return result;
}

QImage workingCopy(const QImage &image)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setColorSpace(image.colorSpace().isValid() ? image.colorSpace() : QColorSpace(QColorSpace::SRgb));
    return result;
}

BlockGrid blockGrid(const QImage &picture, double block)
{
    BlockGrid grid;
    grid.xs = edges(picture.width(), block);
    grid.ys = edges(picture.height(), block);
    const int columns = grid.columns();
    grid.means.assign(size_t(grid.rows()) * size_t(columns) * 4, 0.0f);
    // Block rows are independent: each sums its own pixels.
    parallelFor(grid.rows(), [&](qint64 index) {
        const int row = int(index);
        std::vector<quint64> sums(size_t(columns) * 4, 0);
        for (int y = grid.ys[size_t(row)]; y < grid.ys[size_t(row) + 1]; ++y) {
            const uchar *line = picture.constScanLine(y);
            for (int column = 0; column < columns; ++column) {
                quint64 *sum = sums.data() + size_t(column) * 4;
                for (int x = grid.xs[size_t(column)]; x < grid.xs[size_t(column) + 1]; ++x) {
                    const uchar *pixel = line + size_t(x) * 4;
                    sum[0] += pixel[0];
                    sum[1] += pixel[1];
                    sum[2] += pixel[2];
                    sum[3] += pixel[3];
                }
            }
        }
        const int height = grid.ys[size_t(row) + 1] - grid.ys[size_t(row)];
        for (int column = 0; column < columns; ++column) {
            const double count = double(height) * double(grid.xs[size_t(column) + 1] - grid.xs[size_t(column)]);
            float *mean = grid.means.data() + (size_t(row) * size_t(columns) + size_t(column)) * 4;
            for (int c = 0; c < 4; ++c)
                mean[c] = float(double(sums[size_t(column) * 4 + size_t(c)]) / count);
        }
    });
    return grid;
}

// Where alpha lies among the four bytes of a premultiplied ARGB pixel.
constexpr int alphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

// Premultiplied channel values (never negative: they are weighted means of bytes) back to one pixel;
// a colour never exceeds the alpha it is multiplied by.
inline quint32 packed(const float *value)
{
    const auto byte = [](float v) { return std::min(int(v + 0.5f), 255); };
    const int alpha = byte(value[alphaByte]);
    uchar bytes[4];
    for (int c = 0; c < 4; ++c)
        bytes[c] = uchar(c == alphaByte ? alpha : std::min(byte(value[c]), alpha));
    quint32 pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

// The share of a Gaussian centred on each pixel that falls on each block, along one axis. The first
// and last blocks reach to infinity: the edge pixels repeat outwards, so nothing dark leaks in.
struct Taps
{
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> gaussianTaps(int length, const std::vector<int> &blockEdges, double sigma)
{
    const int blocks = int(blockEdges.size()) - 1;
    const auto cumulative = [sigma](double t) { return 0.5 * std::erfc(-t / (sigma * std::sqrt(2.0))); };
    std::vector<Taps> result(static_cast<size_t>(length));
    // Weights below this move no byte: the few blocks that far out add less than half a level together.
    constexpr double negligible = 1e-3;
    // Blocks whose near edge lies more than five deviations away get less than a millionth.
    const double reach = 5 * sigma;
    for (int i = 0; i < length; ++i) {
        const double centre = double(i) + 0.5;
        const int own = int(std::upper_bound(blockEdges.begin(), blockEdges.end(), i) - blockEdges.begin()) - 1;
        int low = std::clamp(own, 0, blocks - 1);
        int high = low;
        while (low > 0 && centre - double(blockEdges[size_t(low)]) < reach)
            --low;
        while (high < blocks - 1 && double(blockEdges[size_t(high) + 1]) - centre < reach)
            ++high;
        std::vector<double> weights;
        double total = 0;
        for (int k = low; k <= high; ++k) {
            const double from = k == 0 ? 0.0 : cumulative(double(blockEdges[size_t(k)]) - centre);
            const double to = k == blocks - 1 ? 1.0 : cumulative(double(blockEdges[size_t(k) + 1]) - centre);
            weights.push_back(to - from);
        }
        int first = int(weights.size());
        int last = -1;
        for (int k = 0; k < int(weights.size()); ++k) {
            if (weights[size_t(k)] > negligible) {
                first = std::min(first, k);
                last = std::max(last, k);
            }
        }
        for (int k = first; k <= last; ++k)
            total += weights[size_t(k)];
        Taps &taps = result[size_t(i)];
        taps.first = low + first;
        for (int k = first; k <= last; ++k)
            taps.weights.push_back(float(weights[size_t(k)] / total));
    }
    return result;
}

} // namespace

std::optional<QImage> pixelated(const QImage &image, double block)
{
    if (image.isNull() || !(block > 0))
        return std::nullopt;
    const QImage picture = workingCopy(image);
    if (picture.isNull())
        return std::nullopt;
    const BlockGrid grid = blockGrid(picture, std::max(block, 1.0));
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return std::nullopt;
    result.setColorSpace(picture.colorSpace());
    std::vector<quint32> blockLine(size_t(picture.width()));
    for (int row = 0; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.columns(); ++column) {
            std::fill(blockLine.begin() + grid.xs[size_t(column)], blockLine.begin() + grid.xs[size_t(column) + 1],
                packed(grid.mean(row, column)));
        }
        for (int y = grid.ys[size_t(row)]; y < grid.ys[size_t(row) + 1]; ++y)
            std::memcpy(result.scanLine(y), blockLine.data(), blockLine.size() * sizeof(quint32));
    }
    return result;
}

std::optional<QImage> blurred(const QImage &image, double scale)
{
    if (image.isNull() || !(scale > 0))
        return std::nullopt;
    const QImage picture = workingCopy(image);
    if (picture.isNull())
        return std::nullopt;
    const BlockGrid grid = blockGrid(picture, std::max(8.0 * scale, 1.0));
    const double sigma = std::max(6.0 * scale, 0.5);
    const int width = picture.width();
    const int height = picture.height();
    const std::vector<Taps> across = gaussianTaps(width, grid.xs, sigma);
    const std::vector<Taps> down = gaussianTaps(height, grid.ys, sigma);

    // Across first, one line per block row: the rows of a block are alike, so they blur alike.
    const size_t lineLength = size_t(width) * 4;
    std::vector<float> blockLines(size_t(grid.rows()) * lineLength);
    for (int row = 0; row < grid.rows(); ++row) {
        float *line = blockLines.data() + size_t(row) * lineLength;
        for (int x = 0; x < width; ++x) {
            const Taps &taps = across[size_t(x)];
            float value[4] = { 0, 0, 0, 0 };
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                const float *mean = grid.mean(row, taps.first + int(k));
                for (int c = 0; c < 4; ++c)
                    value[c] += taps.weights[k] * mean[c];
            }
            std::copy(value, value + 4, line + size_t(x) * 4);
        }
    }

    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return std::nullopt;
    result.setColorSpace(picture.colorSpace());
    // Bands of rows down the picture, each with its own running sum.
    constexpr int band = 32;
    uchar *const bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    parallelFor((height + band - 1) / band, [&](qint64 index) {
        std::vector<float> sum(lineLength);
        const int end = std::min(height, int(index + 1) * band);
        for (int y = int(index) * band; y < end; ++y) {
            const Taps &taps = down[size_t(y)];
            float *__restrict total = sum.data();
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                const float weight = taps.weights[k];
                const float *__restrict line = blockLines.data() + size_t(taps.first + int(k)) * lineLength;
                for (size_t i = 0; i < lineLength; ++i)
                    total[i] += weight * line[i];
            }
            auto *out = reinterpret_cast<quint32 *>(bits + stride * y);
            for (int x = 0; x < width; ++x)
                out[x] = packed(total + size_t(x) * 4);
        }
    });
    return result;
}

} // namespace RedactionFilters
