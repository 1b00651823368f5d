#pragma once

#include "FramewrightPixels/ObjectSnap/OrderedFlood.h"
#include "FramewrightPixels/ObjectSnap/PixelGrid.h"
#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include <limits>
#include <vector>

namespace ObjectSnap {

// The region of a flood found 64 pixels at a time. Which pixels a region flood takes does not depend
// on the order it visits them in: a pixel joins when some pixel of the region steps to it with the
// local test passing and its colour within the drift of the seed, both fixed by the pixels alone. So
// the region, its size, its bounds and the rejections at its boundary can be found with row bitsets
// and the local-test masks instead of pixel by pixel. Only the local-test failures between two pixels
// of the region depend on the order (a neighbour already taken is not tested again); they are counted
// separately so the caller can tell whether the order could matter at all.
class EdgeMasks;

class BitFlood
{
public:
    BitFlood(int width, int height);

    struct Result
    {
        bool exceeded = false; // the region holds more than the limit; nothing else is set
        qint64 pixels = 0;
        PixelRect bounds;
        qint64 edgeRejections = 0; // steps out of the region that fail the local test
        qint64 driftRejections = 0; // steps out of the region that pass it but drift too far
        qint64 innerFailures = 0; // steps between two pixels of the region that fail the local test
        qint64 innerPairs = 0; // neighbours in the region with a failing step one way or both: the most
                               // inner failures a flood can meet
    };

    // slot: where masks keep the local test of this tolerance. A region within the limit stays in
    // the buffers, for orderedInnerFailures, until reset().
    Result run(
        const PixelGrid &grid, const EdgeMasks &masks, int slot, int seedX, int seedY, int tolerance, qint64 limit);

    // The inner failures the depth-first flood from the seed meets over the region of the last run
    // (see OrderedFlood::count).
    static constexpr qint64 countAll = OrderedFlood::countAll;
    qint64 orderedInnerFailures(
        const EdgeMasks &masks, int slot, int seedX, int seedY, qint64 decisive = countAll, qint64 innerFailures = 0);

    // Clears what the last run left in the buffers.
    void reset();

private:
    quint64 allowed(int y, int w);
    void touch(int y);
    void enqueue(int y);
    void addPending(int y, int w, quint64 bits);
    void countRejections(const EdgeMasks &masks, int slot, Result &result) const;

    int m_width;
    int m_height;
    int m_words;
    const PixelGrid *m_grid = nullptr;
    const EdgeMasks *m_masks = nullptr;
    const uchar *m_seed = nullptr;
    qint64 m_drift = 0;

    std::vector<quint64> m_inside; // the region so far
    PixelRect m_bounds; // of the last region within the limit
    std::vector<quint64> m_pending; // reached, not yet spread along its row
    std::vector<int> m_pendingFirst; // per row, the first and last word with pending pixels
    std::vector<int> m_pendingLast;
    std::vector<quint64> m_allowed; // within the drift of the seed, per word once known
    std::vector<uchar> m_allowedKnown;
    std::vector<uchar> m_rowState; // queued, touched
    std::vector<int> m_queue;
    std::vector<int> m_touched;
    std::vector<quint64> m_sources;
    std::vector<quint64> m_spread;
    std::vector<quint64> m_rightValid; // columns with a right neighbour
    std::vector<quint64> m_leftValid; // columns with a left neighbour

    OrderedFlood m_ordered;
};

} // namespace ObjectSnap
