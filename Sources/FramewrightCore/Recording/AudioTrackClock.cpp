#include "FramewrightCore/Recording/AudioTrackClock.h"

#include <algorithm>

AudioTrackClock::Placement AudioTrackClock::place(qint64 start, qint64 frames)
{
    Placement placement;
    if (frames <= 0)
        return placement;
    // Within the tolerance the chunk simply follows the previous one: timing jitter must not turn into
    // clicks of silence or lost samples.
    if (start > m_next + m_tolerance)
        placement.silence = start - m_next;
    else if (start < m_next - m_tolerance)
        placement.skip = std::min(m_next - start, frames);
    placement.keep = frames - placement.skip;
    if (m_end) {
        const qint64 room = std::max<qint64>(*m_end - m_next, 0);
        placement.silence = std::min(placement.silence, room);
        placement.keep = std::min(placement.keep, room - placement.silence);
    }
    m_next += placement.silence + placement.keep;
    return placement;
}
