#include "Framewright/Capture/SettleTracker.h"

SettleTracker::SettleTracker(const QList<QImage> &before, Timing timing) : m_timing(timing)
{
    for (const QImage &image : before)
        m_places.append(Place { image, image, 0, false });
}

SettleTracker::State SettleTracker::observe(const QList<QImage> &now, qint64 elapsedMs)
{
    bool allSettled = true;
    for (qsizetype i = 0; i < m_places.size(); ++i) {
        Place &place = m_places[i];
        const QImage current = now.value(i);
        if (current != place.last) {
            place.last = current;
            place.lastChangeMs = elapsedMs;
        }
        if (current != place.before)
            place.changed = true;
        const bool settled
            = place.changed ? elapsedMs - place.lastChangeMs >= m_timing.quietMs : elapsedMs >= m_timing.unchangedMs;
        allSettled = allSettled && settled;
    }
    if (allSettled)
        return State::Settled;
    return elapsedMs >= m_timing.deadlineMs ? State::TimedOut : State::Waiting;
}
