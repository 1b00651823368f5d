/*
 * Tests neighbouring columns together, one bit per column. Each row comparison yields a bit mask
 * that is ANDed into the running result, so a column that fails once stays out; the loops end
 * early when further rows cannot matter to the caller.
 */
#include "FramewrightPixels/ObjectSnap/ColumnScan.h"

#include "FramewrightPixels/ObjectSnap/PixelColour.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ObjectSnap::ColumnScan {

namespace {

// Bit i: pixel a[i] is within the tolerance of pixel b[i], for count pixels.
quint32 withinRow(const uchar *a, const uchar *b, int count, int tolerance)
{
    if (tolerance < 0)
        return 0;
#if defined(__SSE2__)
    if (count == 16) {
        const __m128i limit = _mm_set1_epi8(char(std::min(tolerance, 255)));
        const __m128i rgb = _mm_set1_epi32(0x00ffffff);
        const __m128i zero = _mm_setzero_si128();
        quint32 bits = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + 16 * k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 16 * k));
            // Saturating subtraction gives 0 where the result would be negative, so the OR is the
            // absolute difference per byte: 10 and 14 give 0 | 4 = 4.
            const __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
            // What is left exceeds the limit. The mask drops the fourth byte of each pixel, so a
            // pixel passes when its whole lane is zero.
            const __m128i over = _mm_and_si128(_mm_subs_epu8(d, limit), rgb);
            bits |= quint32(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(over, zero)))) << (4 * k);
        }
        return bits;
    }
#endif
    quint32 bits = 0;
    for (int i = 0; i < count; ++i) {
        if (Colour::within(a + 4 * i, b + 4 * i, tolerance))
            bits |= quint32(1) << i;
    }
    return bits;
}

} // namespace

quint32 smooth(const PixelGrid &grid, int first, int count, int minY, int maxY, int tolerance, bool fromRight)
{
    const quint32 all = (quint32(1) << count) - 1;
    const quint32 watched = fromRight ? quint32(1) << (count - 1) : 1;
    quint32 bits = all;
    // With fewer than two rows there is no pair to compare and every column passes.
    for (int y = minY; y + 1 < maxY && (bits & watched); ++y)
        bits &= withinRow(grid.pixel(first, y), grid.pixel(first, y + 1), count, tolerance);
    return bits;
}

quint32 even(const PixelGrid &grid, int first, int count, int minY, int maxY, int tolerance)
{
    if (minY < maxY && tolerance < 0)
        return 0; // not even the first pixel is within it of itself
    quint32 bits = (quint32(1) << count) - 1;
    const uchar *top = grid.pixel(first, minY);
    // Unlike smooth, this stops only when all columns have failed, so every returned bit is exact.
    for (int y = minY + 1; y < maxY && bits; ++y)
        bits &= withinRow(grid.pixel(first, y), top, count, tolerance);
    return bits;
}

} // namespace ObjectSnap::ColumnScan
