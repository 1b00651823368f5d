#include "FramewrightPixels/ObjectSnap/EdgeMasks.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ObjectSnap {

namespace {

// out[i] = the largest colour channel difference between pixels a[i] and b[i], for count pixels.
void maximumDifferences(const uchar *a, const uchar *b, int count, uchar *out)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i lowByte = _mm_set1_epi32(0xff);
    for (; i + 16 <= count; i += 16) {
        __m128i lanes[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + (i + 4 * k) * 4));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + (i + 4 * k) * 4));
            const __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
            // Byte 0 of each pixel becomes the largest of red, green and blue.
            const __m128i m = _mm_max_epu8(d, _mm_max_epu8(_mm_srli_epi32(d, 8), _mm_srli_epi32(d, 16)));
            lanes[k] = _mm_and_si128(m, lowByte);
        }
        const __m128i packed
            = _mm_packus_epi16(_mm_packs_epi32(lanes[0], lanes[1]), _mm_packs_epi32(lanes[2], lanes[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), packed);
    }
#endif
    for (; i < count; ++i) {
        const uchar *x = a + i * 4;
        const uchar *y = b + i * 4;
        out[i] = uchar(std::max({ std::abs(x[0] - y[0]), std::abs(x[1] - y[1]), std::abs(x[2] - y[2]) }));
    }
}

// Sets bit x of the words at words[4 × (x / 64)] when values[x] <= level, for x < count.
void thresholdBits(const uchar *values, int count, int level, quint64 *words)
{
    if (level < 0)
        return;
    int x = 0;
#if defined(__SSE2__)
    if (level < 255) {
        const __m128i limit = _mm_set1_epi8(char(level));
        const __m128i zero = _mm_setzero_si128();
        for (; x + 16 <= count; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + x));
            const quint64 bits = quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, limit), zero))));
            words[(x >> 6) * 4] |= bits << (x & 63);
        }
    }
#endif
    for (; x < count; ++x) {
        if (values[x] <= level)
            words[(x >> 6) * 4] |= quint64(1) << (x & 63);
    }
}

} // namespace

EdgeMasks::EdgeMasks(const PixelGrid &grid, std::span<const int> levels)
    : m_width(grid.width()), m_height(grid.height())
{
    for (const int level : levels) {
        if (int(m_levels.size()) < mostLevels && std::find(m_levels.begin(), m_levels.end(), level) == m_levels.end())
            m_levels.push_back(level);
    }
    const int width = m_width;
    const int height = m_height;
    m_wordsPerRow = (width + 63) / 64;
    for (size_t slot = 0; slot < m_levels.size(); ++slot)
        m_masks.emplace_back(size_t(height) * size_t(m_wordsPerRow) * 4, 0);
    m_sameAsLeft.assign(size_t(height) * size_t(m_wordsPerRow), 0);
    m_firstPixels.assign(size_t(height) * size_t(m_wordsPerRow) * 4, 0);
    if (m_levels.empty() || width < 1 || height < 1)
        return;

    // Differences along the row at distances 1 to 3, and from the row down to each of the next three
    // rows, kept for this row and the two above it.
    std::array<std::vector<uchar>, 4> along;
    for (auto &values : along)
        values.assign(size_t(width), 0);
    std::array<std::array<std::vector<uchar>, 4>, 3> below; // [row % 3][distance]
    for (auto &rowValues : below)
        for (auto &values : rowValues)
            values.assign(size_t(width), 0);
    std::array<std::vector<uchar>, 4> local; // the local test's largest difference per direction
    for (auto &values : local)
        values.assign(size_t(width), 0);

    for (int y = 0; y < height; ++y) {
        const uchar *row = grid.pixel(0, y);
        for (int distance = 1; distance <= 3; ++distance) {
            if (width > distance)
                maximumDifferences(row, row + distance * 4, width - distance, along[size_t(distance)].data());
            if (y + distance < height)
                maximumDifferences(
                    row, grid.pixel(0, y + distance), width, below[size_t(y % 3)][size_t(distance)].data());
        }
        // Equal colour (all channels, alpha aside) to the left: the distance-1 difference is zero.
        quint64 *same = m_sameAsLeft.data() + size_t(y) * size_t(m_wordsPerRow);
        for (int x = 1; x < width; ++x) {
            if ((x & 63) != 0 && along[1][size_t(x - 1)] == 0)
                same[x >> 6] |= quint64(1) << (x & 63);
        }
        for (int w = 0; w < m_wordsPerRow; ++w)
            std::copy_n(row + size_t(w) * 64 * 4, 4,
                m_firstPixels.begin() + qsizetype((size_t(y) * size_t(m_wordsPerRow) + size_t(w)) * 4));
        // A step from x to x + 1 compares the new pixel with x, x - 1 and x - 2; a step from x to x - 1
        // with x, x + 1 and x + 2; only those that lie in the grid.
        for (int x = 0; x < width; ++x) {
            int toRight = 0, toLeft = 0;
            if (x + 1 < width) {
                toRight = along[1][size_t(x)];
                if (x >= 1)
                    toRight = std::max<int>(toRight, along[2][size_t(x - 1)]);
                if (x >= 2)
                    toRight = std::max<int>(toRight, along[3][size_t(x - 2)]);
            }
            if (x >= 1) {
                toLeft = along[1][size_t(x - 1)];
                if (x + 1 < width)
                    toLeft = std::max<int>(toLeft, along[2][size_t(x - 1)]);
                if (x + 2 < width)
                    toLeft = std::max<int>(toLeft, along[3][size_t(x - 1)]);
            }
            local[right][size_t(x)] = uchar(toRight);
            local[left][size_t(x)] = uchar(toLeft);
        }
        // Down from row y compares the pixel of row y + 1 with rows y, y - 1 and y - 2; up from row y
        // compares the pixel of row y - 1 with rows y, y + 1 and y + 2.
        const auto &fromHere = below[size_t(y % 3)];
        const auto &fromAbove = below[size_t((y + 2) % 3)];
        const auto &fromTwoAbove = below[size_t((y + 1) % 3)];
        for (int x = 0; x < width; ++x) {
            int toDown = 0, toUp = 0;
            if (y + 1 < height) {
                toDown = fromHere[1][size_t(x)];
                if (y >= 1)
                    toDown = std::max<int>(toDown, fromAbove[2][size_t(x)]);
                if (y >= 2)
                    toDown = std::max<int>(toDown, fromTwoAbove[3][size_t(x)]);
            }
            if (y >= 1) {
                toUp = fromAbove[1][size_t(x)];
                if (y + 1 < height)
                    toUp = std::max<int>(toUp, fromAbove[2][size_t(x)]);
                if (y + 2 < height)
                    toUp = std::max<int>(toUp, fromAbove[3][size_t(x)]);
            }
            local[down][size_t(x)] = uchar(toDown);
            local[up][size_t(x)] = uchar(toUp);
        }

        for (size_t slot = 0; slot < m_levels.size(); ++slot) {
            quint64 *rowWords = m_masks[slot].data() + qsizetype(y) * m_wordsPerRow * 4;
            for (int direction = 0; direction < 4; ++direction)
                thresholdBits(local[size_t(direction)].data(), width, m_levels[slot], rowWords + direction);
            // A step out of the grid never passes, whatever the level.
            rowWords[left] &= ~quint64(1);
            rowWords[size_t((width - 1) >> 6) * 4 + right] &= ~(quint64(1) << ((width - 1) & 63));
            for (int w = 0; w < m_wordsPerRow; ++w) {
                if (y == 0)
                    rowWords[size_t(w) * 4 + up] = 0;
                if (y + 1 == height)
                    rowWords[size_t(w) * 4 + down] = 0;
            }
        }
    }
}

int EdgeMasks::slot(int tolerance) const
{
    for (size_t i = 0; i < m_levels.size(); ++i) {
        if (m_levels[i] == tolerance)
            return int(i);
    }
    return -1;
}

} // namespace ObjectSnap
