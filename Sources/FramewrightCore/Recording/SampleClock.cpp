#include "FramewrightCore/Recording/SampleClock.h"

#include <cstdlib>

namespace {
// A sixteenth of each error is taken up: slow enough to smooth scheduling jitter, fast enough to follow
// a device clock that runs a little off.
constexpr qint64 correctionShare = 16;
} // namespace

qint64 SampleClock::predicted() const
{
    return *m_anchor + m_frames * 1'000'000'000 / m_rate;
}

qint64 SampleClock::place(qint64 measuredNs, qint64 frames)
{
    if (!m_anchor || std::llabs(measuredNs - predicted()) > m_resetLimit) {
        m_anchor = measuredNs;
        m_frames = 0;
    } else {
        *m_anchor += (measuredNs - predicted()) / correctionShare;
    }
    const qint64 time = predicted();
    m_frames += frames;
    return time;
}
