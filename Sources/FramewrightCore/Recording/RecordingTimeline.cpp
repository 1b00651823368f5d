/*
 * Keeps the sum of the finished pauses and takes it, with the start time, off each sample's time.
 * With a start at 10 s, a pause at 12 s and a resume at 15 s, a sample at 16 s lands at 3 s.
 */
#include "FramewrightCore/Recording/RecordingTimeline.h"

namespace {

std::optional<MediaTime> notNegative(MediaTime time)
{
    if (!time.isValid())
        return std::nullopt;
    return time < MediaTime::zero() ? MediaTime::zero() : time;
}

} // namespace

void RecordingTimeline::start(MediaTime time)
{
    m_startTime = time;
    m_pausedDuration = MediaTime::zero();
    m_pauseStart.reset();
}

void RecordingTimeline::pause(MediaTime time)
{
    if (!m_pauseStart)
        m_pauseStart = time;
}

void RecordingTimeline::resume(MediaTime time)
{
    if (!m_pauseStart)
        return;
    if (time > *m_pauseStart) {
        // An unrepresentable pause length would poison every later time; such a pause is not cut.
        const MediaTime total = m_pausedDuration + (time - *m_pauseStart);
        if (total.isValid())
            m_pausedDuration = total;
    }
    m_pauseStart.reset();
}

std::optional<MediaTime> RecordingTimeline::recordedTime(MediaTime time) const
{
    // The negated >= also turns away an invalid time, which is unordered.
    if (!m_startTime || m_pauseStart || !(time >= *m_startTime))
        return std::nullopt;
    return notNegative((time - *m_startTime) - m_pausedDuration);
}

std::optional<MediaTime> RecordingTimeline::recordedEnd(MediaTime time) const
{
    if (!m_startTime)
        return std::nullopt;
    // An open pause is not yet in m_pausedDuration, so the take is measured to where that pause
    // began.
    const MediaTime end = m_pauseStart ? *m_pauseStart : time;
    return notNegative((end - *m_startTime) - m_pausedDuration);
}
