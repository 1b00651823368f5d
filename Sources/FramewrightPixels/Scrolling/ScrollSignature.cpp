/*
 * Reduces a frame to numbers per cell, a cell being one pixel row within one column. The
 * constructor converts the image, works out the block bounds and has scanBand fill the arrays in
 * parallel, 64 rows at a time; buildIndex then sorts the detailed cells by key so that rows() can
 * look up equal rows by binary search. fromCells skips the scan and joins at the index step. The
 * arrays are complete before they go behind the const pointer, and nothing here changes them
 * afterwards.
 */
#include "FramewrightPixels/Scrolling/ScrollSignature.h"

#include "FramewrightPixels/Concurrency/ParallelFor.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr quint64 fnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr quint64 fnvPrime = 0x100000001b3ull;
constexpr qint64 bandRows = 64;

// 32-bit pixels whose R, G and B are premultiplied 8-bit values: the two formats a screen grab
// arrives in are read as they are, every other one is converted first. Pixel-format conversion
// keeps the image's colour space, and grey or indexed pixels become the equal sRGB values.
QImage readablePixels(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void scanBand(const QImage &pixels, const std::vector<qint64> &bounds, qint64 band, qint64 columns, quint64 *hashes,
    quint8 *blocks, bool *detailed)
{
    const qint64 height = pixels.height();
    // The last band may be short: 130 rows make three bands, and the last one covers rows 128 and
    // 129.
    const qint64 end = std::min(band * bandRows + bandRows, height);
    for (qint64 r = band * bandRows; r < end; ++r) {
        // constScanLine does not detach the image, so several bands can read the same pixels at
        // once.
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(int(r)));
        for (qint64 k = 0; k < columns; ++k) {
            const qint64 cell = r * columns + k;
            int largest = 0;
            int smallest = 255;
            quint64 hash = fnvOffsetBasis;
            for (int j = 0; j < ScrollSignature::blocksPerCell; ++j) {
                const qint64 from = bounds[k * ScrollSignature::blocksPerCell + j];
                const qint64 to = bounds[k * ScrollSignature::blocksPerCell + j + 1];
                quint32 sum = 0;
                for (qint64 x = from; x < to; ++x) {
                    const QRgb p = line[x];
                    // The weights add up to 256, so the shift keeps luma within 0 to 255: white
                    // gives 65280 >> 8 = 255.
                    const quint32 luma = (77u * ((p >> 16) & 0xff) + 151u * ((p >> 8) & 0xff) + 28u * (p & 0xff)) >> 8;
                    sum += luma;
                    largest = std::max(largest, int(luma));
                    smallest = std::min(smallest, int(luma));
                    // The hash runs on across the block borders and depends on pixel order, so it
                    // can tell apart rows whose block means are equal.
                    hash = (hash ^ luma) * fnvPrime;
                }
                // A frame narrower than eight pixels has empty blocks; the divisor of at least 1
                // gives them a mean of 0 instead of dividing by zero.
                blocks[cell * ScrollSignature::blocksPerCell + j]
                    = quint8(sum / quint32(std::max<qint64>(to - from, 1)));
            }
            hashes[cell] = hash;
            // The span covers the whole cell: luma from 100 to 124 counts as detailed, 100 to 123
            // does not.
            detailed[cell] = largest - smallest >= ScrollSignature::detailRange;
        }
    }
}

} // namespace

ScrollSignature::ScrollSignature(std::shared_ptr<Data> data) : d(std::move(data))
{ }

ScrollSignature::ScrollSignature(const QImage &image, const ScrollCancellation &cancellation)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        throw ScrollMatcherException(ScrollMatcherError::unreadableImage);
    const QImage pixels = readablePixels(image);
    if (pixels.isNull())
        throw ScrollMatcherException(ScrollMatcherError::unreadableImage);
    cancellation.check();

    auto data = std::make_shared<Data>();
    data->width = pixels.width();
    data->height = pixels.height();
    data->columns = columnCount(data->width);
    const qint64 columns = data->columns;
    const qint64 splits = columns * blocksPerCell;
    std::vector<qint64> bounds(size_t(splits + 1));
    // Multiplying before dividing spreads the remainder, so the blocks cover the full width
    // without gaps. A width of 100 has one column with bounds 0, 12, 25, 37, 50, 62, 75, 87, 100.
    for (qint64 i = 0; i <= splits; ++i)
        bounds[size_t(i)] = i * data->width / splits;

    data->cellCount = size_t(data->height * columns);
    data->hashes.assign(data->cellCount, 0);
    data->blocks.assign(data->cellCount * blocksPerCell, 0);
    data->detailed = std::make_unique<bool[]>(data->cellCount); // value-initialised: all false

    quint64 *hashes = data->hashes.data();
    quint8 *blocks = data->blocks.data();
    bool *detailed = data->detailed.get();
    const qint64 bands = (data->height + bandRows - 1) / bandRows;
    parallelFor(bands, [&](qint64 band) { scanBand(pixels, bounds, band, columns, hashes, blocks, detailed); });
    cancellation.check();

    buildIndex(*data);
    d = std::move(data);
}

ScrollSignature ScrollSignature::fromCells(qint64 width, qint64 height, qint64 columns, std::vector<quint64> hashes,
    std::vector<quint8> blocks, const std::vector<bool> &detailed)
{
    const size_t cells = size_t(height * columns);
    // The arrays must match height × columns exactly, since later reads index them by position
    // without a range check.
    Q_ASSERT(width >= 1 && height >= 1 && columns >= 1);
    Q_ASSERT(hashes.size() == cells && blocks.size() == cells * blocksPerCell && detailed.size() == cells);
    auto data = std::make_shared<Data>();
    data->width = width;
    data->height = height;
    data->columns = columns;
    data->cellCount = cells;
    data->hashes = std::move(hashes);
    data->blocks = std::move(blocks);
    data->detailed = std::make_unique<bool[]>(cells);
    // A std::vector<bool> packs its bits, so the flags are unpacked here into one bool each, which
    // detailed() can expose as a span.
    std::copy(detailed.begin(), detailed.end(), data->detailed.get());
    buildIndex(*data);
    return ScrollSignature(std::move(data));
}

qint64 ScrollSignature::columnCount(qint64 width)
{
    return std::clamp<qint64>(width / 96, 1, 32);
}

void ScrollSignature::buildIndex(Data &data)
{
    data.index.reserve(data.cellCount / 4);
    for (qint64 r = 0; r < data.height; ++r) {
        for (qint64 k = 0; k < data.columns; ++k) {
            const qint64 cell = r * data.columns + k;
            // Flat cells stay out of the index: blank rows look alike all over a page and would
            // match at many shifts.
            if (data.detailed[cell])
                data.index.push_back({ key(data.hashes[size_t(cell)], k), qint32(r) });
        }
    }
    // Cells were added in ascending row order and a stable sort keeps that order among equal keys,
    // which rows() promises to its callers.
    std::stable_sort(
        data.index.begin(), data.index.end(), [](const IndexEntry &a, const IndexEntry &b) { return a.key < b.key; });
}

std::span<const ScrollSignature::IndexEntry> ScrollSignature::rows(quint64 withHash, qint64 cell, qint64 limit) const
{
    // The column is part of the key, so the same content in a different column is not looked up as
    // a match.
    const quint64 target = key(withHash, cell);
    const std::vector<IndexEntry> &index = d->index;
    size_t lo = 0;
    size_t hi = index.size();
    // Ends with lo at the first entry whose key is not below the target, or at the end of the
    // index.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (index[mid].key < target)
            lo = mid + 1;
        else
            hi = mid;
    }
    size_t end = lo;
    qint64 count = 0;
    while (end < index.size() && index[end].key == target) {
        ++end;
        // Too common a row gives no answer rather than a shortened one: with a limit of 3, a
        // fourth match returns an empty span, which looks the same as no match.
        if (++count > limit)
            return {};
    }
    return std::span<const IndexEntry>(index.data() + lo, end - lo);
}

int ScrollSignature::blockDistance(const quint8 *a, const quint8 *b)
{
    // The result lies between 0 and 2040 (8 × 255); areNear accepts up to 24, an average
    // difference of 3 per block.
    int sum = 0;
    for (int j = 0; j < blocksPerCell; ++j)
        sum += std::abs(int(a[j]) - int(b[j]));
    return sum;
}
