#pragma once

#include <QtGlobal>

// Tells when automatic scrolling has stalled: the scrolled content stopped growing. Progress of
// minimumProgress or less counts as standing still, and the high-water mark moves only on real
// progress, so slow creeping does not keep scrolling alive.
class AutoScrollProgress
{
public:
    // A negative minimum progress counts as 0, a stationary limit below 1 as 1.
    AutoScrollProgress(qint64 initialOffset, qint64 minimumProgress, qint64 stationaryLimit);

    // True once stationaryLimit observations in a row made no real progress.
    bool observe(qint64 offset);

    qint64 minimumProgress() const { return m_minimumProgress; }
    qint64 stationaryLimit() const { return m_stationaryLimit; }
    qint64 highWaterOffset() const { return m_highWaterOffset; }
    qint64 stationaryObservations() const { return m_stationaryObservations; }

private:
    qint64 m_minimumProgress;
    qint64 m_stationaryLimit;
    qint64 m_highWaterOffset;
    qint64 m_stationaryObservations = 0;
};
