/*
 * Compares each scroll offset with a high-water mark and counts the observations in a row that
 * fail to pass it by more than the minimum progress.
 */
#include "FramewrightCore/Layout/AutoScrollProgress.h"

#include <algorithm>
#include <limits>

AutoScrollProgress::AutoScrollProgress(qint64 initialOffset, qint64 minimumProgress, qint64 stationaryLimit)
    : m_minimumProgress(std::max<qint64>(minimumProgress, 0))
    , m_stationaryLimit(std::max<qint64>(stationaryLimit, 1))
    , m_highWaterOffset(initialOffset)
{ }

bool AutoScrollProgress::observe(qint64 offset)
{
    // A threshold beyond the largest offset can never be passed: that is standing still.
    qint64 threshold = 0;
    const bool unreachable = __builtin_add_overflow(m_highWaterOffset, m_minimumProgress, &threshold);
    // With the mark at 100 and a minimum of 10, 110 still counts as standing still and 111 becomes
    // the new mark.
    if (!unreachable && offset > threshold) {
        m_highWaterOffset = offset;
        m_stationaryObservations = 0;
        return false;
    }
    // Stops at the largest value, as signed overflow would be undefined.
    if (m_stationaryObservations < std::numeric_limits<qint64>::max())
        ++m_stationaryObservations;
    return m_stationaryObservations >= m_stationaryLimit;
}
