/*
 * Grows a region from a seed pixel, handling up to 64 pixels of a row at once: pixel x is bit x &
 * 63 of word x >> 6. A step to a neighbour needs an open bit in the edge masks and a colour close
 * enough to the seed. run takes rows off a stack, spreads their pending pixels sideways and hands
 * the new ones to the rows above and below. The region stays in the buffers for
 * orderedInnerFailures, so reset must come before the next run.
 */
#include "FramewrightPixels/ObjectSnap/BitFlood.h"

#include "FramewrightPixels/ObjectSnap/EdgeMasks.h"
#include "FramewrightPixels/ObjectSnap/PixelColour.h"
#include "FramewrightPixels/ObjectSnap/WordBits.h"

#include <algorithm>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ObjectSnap {

namespace {

// Flags kept per row: queued means the row is on the stack, touched means reset has to clear it.
enum RowState : uchar { queued = 1, touched = 2 };

// Spreads the bits of g towards higher bit numbers through the bits of enter (bit x: pixel x may be
// entered from pixel x - 1).
quint64 spreadUp(quint64 g, quint64 enter)
{
    // Doubles the reach at each step, so six steps cover the word. After each, enter keeps only
    // bits that end an unbroken run twice as long. With g = 0001 and enter = 1110, g becomes 0011,
    // enter becomes 1100, and the shift by two gives 1111. The starting bits stay set even where
    // enter is clear.
    g |= enter & (g << 1);
    enter &= enter << 1;
    g |= enter & (g << 2);
    enter &= enter << 2;
    g |= enter & (g << 4);
    enter &= enter << 4;
    g |= enter & (g << 8);
    enter &= enter << 8;
    g |= enter & (g << 16);
    enter &= enter << 16;
    g |= enter & (g << 32);
    return g;
}

// The same towards lower bit numbers (bit x of enter: pixel x may be entered from pixel x + 1).
quint64 spreadDown(quint64 g, quint64 enter)
{
    g |= enter & (g >> 1);
    enter &= enter >> 1;
    g |= enter & (g >> 2);
    enter &= enter >> 2;
    g |= enter & (g >> 4);
    enter &= enter >> 4;
    g |= enter & (g >> 8);
    enter &= enter >> 8;
    g |= enter & (g >> 16);
    enter &= enter >> 16;
    g |= enter & (g >> 32);
    return g;
}

int popCount(quint64 bits)
{
    return WordBits::count(bits);
}

} // namespace

// Sizes the buffers once for reuse by later runs. A width of 130 takes three words per row. A
// pending range starts empty, with its first word above its last.
BitFlood::BitFlood(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_words((width + 63) / 64)
    , m_inside(size_t(height) * m_words, 0)
    , m_pending(size_t(height) * m_words, 0)
    , m_pendingFirst(size_t(height), std::numeric_limits<int>::max())
    , m_pendingLast(size_t(height), -1)
    , m_allowed(size_t(height) * m_words, 0)
    , m_allowedKnown(size_t(height) * m_words, 0)
    , m_rowState(size_t(height), 0)
    , m_sources(size_t(m_words), 0)
    , m_spread(size_t(m_words), 0)
    , m_rightValid(size_t(m_words), 0)
    , m_leftValid(size_t(m_words), 0)
{
    // Marks pixels that have a neighbour on that side, so that countRejections does not count
    // steps across the image border.
    for (int x = 0; x < width; ++x) {
        if (x + 1 < width)
            m_rightValid[size_t(x >> 6)] |= quint64(1) << (x & 63);
        if (x >= 1)
            m_leftValid[size_t(x >> 6)] |= quint64(1) << (x & 63);
    }
    // The row flags admit a row to each list at most once at a time, so these reserves suffice.
    m_queue.reserve(size_t(height));
    m_touched.reserve(size_t(height));
    m_ordered.reserve(width, height);
}

// Must run for any row whose buffers change, because reset clears only the rows listed here.
void BitFlood::touch(int y)
{
    uchar &state = m_rowState[size_t(y)];
    if (!(state & touched)) {
        state |= touched;
        m_touched.push_back(y);
    }
}

void BitFlood::enqueue(int y)
{
    uchar &state = m_rowState[size_t(y)];
    if (!(state & queued)) {
        state |= queued;
        m_queue.push_back(y);
    }
}

// Also widens the row's range of pending words, so that run scans just that stretch.
void BitFlood::addPending(int y, int w, quint64 bits)
{
    touch(y);
    m_pending[size_t(y) * m_words + size_t(w)] |= bits;
    m_pendingFirst[size_t(y)] = std::min(m_pendingFirst[size_t(y)], w);
    m_pendingLast[size_t(y)] = std::max(m_pendingLast[size_t(y)], w);
    enqueue(y);
}

// Returns one bit per pixel whose colour lies within the drift of the seed. Words are worked out
// on first request and cached; the cache holds for one seed and tolerance, until reset.
quint64 BitFlood::allowed(int y, int w)
{
    const size_t index = size_t(y) * m_words + size_t(w);
    if (m_allowedKnown[index])
        return m_allowed[index];
    // Needed even if the flood never enters this row, since its cache flag has to be cleared
    // later.
    touch(y);
    const int first = w * 64;
    const int count = std::min(64, m_width - first);
    const uchar *pixels = m_grid->pixel(first, y);
    quint64 bits = 0;
    int i = 0;
    // A shift by 64 would be undefined, so a full word is handled apart. With width 130 the last
    // word has 2 valid bits.
    const quint64 valid = count == 64 ? ~quint64(0) : (quint64(1) << count) - 1;
    // Bit 0 compares with a pixel of the previous word, which does not matter here, so it is
    // forced on.
    if ((m_masks->sameAsLeft(y, w) | 1) == valid) {
        // One colour all along: its first pixel, kept beside the masks, answers for the word.
        if (Colour::maximumDifference(m_masks->firstPixel(y, w), m_seed) <= m_drift)
            bits = valid;
        // The whole word is decided, so both loops below are skipped.
        i = count;
    }
#if defined(__SSE2__)
    // The limit must fit an unsigned byte; from 255 upwards the plain loop does the work.
    if (m_drift >= 0 && m_drift < 255) {
        const __m128i seed
            = _mm_set1_epi32(int(quint32(m_seed[0]) | quint32(m_seed[1]) << 8 | quint32(m_seed[2]) << 16));
        const __m128i rgb = _mm_set1_epi32(0x00ffffff);
        const __m128i limit = _mm_set1_epi8(char(m_drift));
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= count; i += 4) {
            const __m128i p = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + i * 4)), rgb);
            // Saturating subtraction gives zero in one direction, so the OR is the absolute
            // difference: 10 and 14 give 0 and 4, hence 4.
            const __m128i d = _mm_or_si128(_mm_subs_epu8(p, seed), _mm_subs_epu8(seed, p));
            const __m128i over = _mm_subs_epu8(d, limit); // zero in every channel: within the drift
            const int within = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(over, zero)));
            bits |= quint64(quint32(within)) << i;
        }
    }
#endif
    // Takes the pixels left over from groups of four, or the full word where SSE2 is not used.
    for (; i < count; ++i) {
        if (Colour::maximumDifference(pixels + i * 4, m_seed) <= m_drift)
            bits |= quint64(1) << i;
    }
    m_allowed[index] = bits;
    m_allowedKnown[index] = 1;
    return bits;
}

// Expects cleared buffers. Past the limit it resets them itself and returns a result whose first
// field is true; otherwise the region remains stored.
BitFlood::Result BitFlood::run(
    const PixelGrid &grid, const EdgeMasks &masks, int slot, int seedX, int seedY, int tolerance, qint64 limit)
{
    m_grid = &grid;
    m_masks = &masks;
    m_seed = grid.pixel(seedX, seedY);
    // The allowed distance from the seed is three times the tolerance: 10 allows 30.
    m_drift = 3 * qint64(tolerance);
    const int words = m_words;

    Result result;
    int minX = std::numeric_limits<int>::max(), minY = minX, maxX = -1, maxY = -1;

    // The seed joins without any test, so a finished region has at least one pixel and its bounds
    // are valid.
    addPending(seedY, seedX >> 6, quint64(1) << (seedX & 63));

    while (!m_queue.empty()) {
        const int y = m_queue.back();
        m_queue.pop_back();
        // Cleared now, so that a neighbouring row can queue this one again later.
        m_rowState[size_t(y)] &= uchar(~queued);
        quint64 *pending = m_pending.data() + size_t(y) * words;
        quint64 *inside = m_inside.data() + size_t(y) * words;

        int lo = -1, hi = -1;
        const int firstPending = m_pendingFirst[size_t(y)];
        const int lastPending = m_pendingLast[size_t(y)];
        m_pendingFirst[size_t(y)] = std::numeric_limits<int>::max();
        m_pendingLast[size_t(y)] = -1;
        for (int w = firstPending; w <= lastPending; ++w) {
            // Pixels may have joined since they were marked pending; those are dropped.
            const quint64 sources = pending[w] & ~inside[w];
            pending[w] = 0;
            m_sources[size_t(w)] = sources;
            if (sources) {
                if (lo < 0)
                    lo = w;
                hi = w;
            }
        }
        if (lo < 0)
            continue;

        // Spread the new pixels along the row: right from each, then left from each. A pixel already
        // in the region is not entered again; whatever lies beyond it was spread to when it joined.
        int spreadLo = hi, spreadHi = lo;
        quint64 carry = 0;
        for (int w = lo; w < words; ++w) {
            quint64 g = w <= hi ? m_sources[size_t(w)] : 0;
            if (!g && !carry) {
                if (w >= hi)
                    break;
                continue;
            }
            // The right mask is stored at the pixel being left, so it moves up one bit to line up
            // with the pixel entered. Bit 63 of the previous word serves pixel 0 of this one.
            const quint64 fromLeft = w > 0 ? masks.word(slot, EdgeMasks::right, y, w - 1) >> 63 : 0;
            const quint64 enter
                = ((masks.word(slot, EdgeMasks::right, y, w) << 1) | fromLeft) & allowed(y, w) & ~inside[w];
            // The carry enters only if the first pixel of this word may be entered.
            g |= carry & enter & 1;
            if (!g) {
                carry = 0;
                if (w >= hi)
                    break;
                continue;
            }
            g = spreadUp(g, enter);
            m_spread[size_t(w)] |= g;
            spreadHi = std::max(spreadHi, w);
            carry = g >> 63;
        }
        carry = 0;
        // Starting again from the sources is enough: everything between a pixel reached by the
        // right pass and its source has been reached already.
        for (int w = hi; w >= 0; --w) {
            quint64 g = w >= lo ? m_sources[size_t(w)] : 0;
            if (!g && !carry) {
                if (w <= lo)
                    break;
                continue;
            }
            const quint64 fromRight = w + 1 < words ? masks.word(slot, EdgeMasks::left, y, w + 1) << 63 : 0;
            const quint64 enter
                = ((masks.word(slot, EdgeMasks::left, y, w) >> 1) | fromRight) & allowed(y, w) & ~inside[w];
            g |= carry & enter & (quint64(1) << 63);
            if (!g) {
                carry = 0;
                if (w <= lo)
                    break;
                continue;
            }
            g = spreadDown(g, enter);
            m_spread[size_t(w)] |= g;
            spreadLo = std::min(spreadLo, w);
            carry = (g & 1) << 63;
        }

        // Join the new pixels and hand them on to the rows above and below.
        for (int w = spreadLo; w <= spreadHi; ++w) {
            const quint64 joined = m_spread[size_t(w)] & ~inside[w];
            // Leaves the scratch word empty for the next row.
            m_spread[size_t(w)] = 0;
            if (!joined)
                continue;
            inside[w] |= joined;
            result.pixels += popCount(joined);
            // With bits 2 to 5 joined in word 1, minX is 64 + 2 = 66 and maxX is 64 + 63 - 58 =
            // 69.
            minX = std::min(minX, w * 64 + std::countr_zero(joined));
            maxX = std::max(maxX, w * 64 + 63 - std::countl_zero(joined));
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            if (y + 1 < m_height) {
                if (quint64 down = joined & masks.word(slot, EdgeMasks::down, y, w)) {
                    const size_t below = size_t(y + 1) * words + size_t(w);
                    // Filtering here keeps rows from being queued for pixels that could not join.
                    down &= allowed(y + 1, w) & ~m_inside[below];
                    if (down)
                        addPending(y + 1, w, down);
                }
            }
            if (y > 0) {
                if (quint64 up = joined & masks.word(slot, EdgeMasks::up, y, w)) {
                    const size_t above = size_t(y - 1) * words + size_t(w);
                    up &= allowed(y - 1, w) & ~m_inside[above];
                    if (up)
                        addPending(y - 1, w, up);
                }
            }
        }
        // Tested once per row taken, so the count may overshoot before the flood gives up; exactly
        // the limit is accepted.
        if (result.pixels > limit) {
            reset();
            return Result { true, 0, {}, 0, 0, 0 };
        }
    }

    // The far edges are exclusive, hence the added 1.
    result.bounds = { minX, minY, maxX + 1, maxY + 1 };
    m_bounds = result.bounds;
    // Needs the final region, so it runs only once the stack is empty.
    countRejections(masks, slot, result);
    return result;
}

void BitFlood::countRejections(const EdgeMasks &masks, int slot, Result &result) const
{
    const int words = m_words;
    // Sorts the steps out of region pixels. A closed step counts as inner or edge, depending on
    // whether the neighbour is in the region. An open step to a pixel outside can only have failed
    // on colour.
    const auto tally = [&](quint64 from, quint64 passes, quint64 neighbourInside) {
        result.innerFailures += popCount(from & ~passes & neighbourInside);
        result.edgeRejections += popCount(from & ~passes & ~neighbourInside);
        result.driftRejections += popCount(from & passes & ~neighbourInside);
    };
    for (const int y : m_touched) {
        const quint64 *inside = m_inside.data() + size_t(y) * words;
        for (int w = 0; w < words; ++w) {
            const quint64 region = inside[w];
            if (!region)
                continue;
            // Lines neighbours up with the pixel itself: bit x tells whether pixel x + 1 is in the
            // region.
            const quint64 rightInside = (region >> 1) | (w + 1 < words ? inside[w + 1] << 63 : 0);
            const quint64 leftInside = (region << 1) | (w > 0 ? inside[w - 1] >> 63 : 0);
            const quint64 *steps = masks.words(slot, y, w);
            tally(region & m_leftValid[size_t(w)], steps[EdgeMasks::left], leftInside);
            tally(region & m_rightValid[size_t(w)], steps[EdgeMasks::right], rightInside);
            // A pair of neighbours whose steps fail one or both ways: the flood meets the failure
            // at most once, from whichever of the two it takes off the stack first.
            const quint64 nextLeft = (steps[EdgeMasks::left] >> 1)
                | (w + 1 < words ? masks.word(slot, EdgeMasks::left, y, w + 1) << 63 : 0);
            // Counted once, at the left pixel of the pair. A pair closed both ways adds two inner
            // failures but one inner pair.
            result.innerPairs
                += popCount(region & m_rightValid[size_t(w)] & rightInside & ~(steps[EdgeMasks::right] & nextLeft));
            if (y > 0)
                tally(region, steps[EdgeMasks::up], m_inside[size_t(y - 1) * words + size_t(w)]);
            if (y + 1 < m_height) {
                const quint64 below = m_inside[size_t(y + 1) * words + size_t(w)];
                tally(region, steps[EdgeMasks::down], below);
                const quint64 upFromBelow = masks.word(slot, EdgeMasks::up, y + 1, w);
                result.innerPairs += popCount(region & below & ~(steps[EdgeMasks::down] & upFromBelow));
            }
        }
    }
}

// Reads the region and bounds that run stored, so it must be called before reset, with the same
// masks and slot.
qint64 BitFlood::orderedInnerFailures(
    const EdgeMasks &masks, int slot, int seedX, int seedY, qint64 decisive, qint64 innerFailures)
{
    m_ordered.load(m_inside.data(), m_words, m_height, m_bounds, masks, slot);
    return m_ordered.count(seedX, seedY, decisive, innerFailures);
}

// Clears only touched rows, so the cost follows the flood's extent. Old colour bits may stay,
// because the cleared known flags force them to be worked out again.
void BitFlood::reset()
{
    const int words = m_words;
    for (const int y : m_touched) {
        const size_t start = size_t(y) * words;
        std::fill_n(m_inside.begin() + qsizetype(start), words, 0);
        std::fill_n(m_pending.begin() + qsizetype(start), words, 0);
        std::fill_n(m_allowedKnown.begin() + qsizetype(start), words, 0);
        m_pendingFirst[size_t(y)] = std::numeric_limits<int>::max();
        m_pendingLast[size_t(y)] = -1;
        m_rowState[size_t(y)] = 0;
    }
    m_touched.clear();
    // Rows may still be waiting here when a run stopped at its limit.
    m_queue.clear();
    std::fill(m_spread.begin(), m_spread.end(), 0);
}

} // namespace ObjectSnap
