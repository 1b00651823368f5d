#pragma once

#include "FramewrightCore/Recording/MediaTime.h"

#include <optional>

// The recording clock: turns the presentation times of captured samples into times on the movie's
// own timeline, with every pause cut out. One per take.
class RecordingTimeline
{
public:
    // Begins a take; a new start discards the pauses of an earlier one.
    void start(MediaTime time);
    // A second pause while paused keeps the first pause time. Pausing does not need a start.
    void pause(MediaTime time);
    // Cuts the pause out; a resume at or before the pause time cuts nothing.
    void resume(MediaTime time);
    void reset() { *this = RecordingTimeline(); }

    bool isPaused() const { return m_pauseStart.has_value(); }
    std::optional<MediaTime> startTime() const { return m_startTime; }
    MediaTime pausedDuration() const { return m_pausedDuration; }

    // The time less the pauses so far.
    MediaTime adjusted(MediaTime time) const { return time - m_pausedDuration; }
    // The movie time of a sample, never negative; none before the start, while paused, or for a
    // sample from before the take.
    std::optional<MediaTime> recordedTime(MediaTime time) const;
    // The movie's length when the take stops at the given time; a take stopped while paused ends where
    // the pause began. None when the take never started.
    std::optional<MediaTime> recordedEnd(MediaTime time) const;

    friend bool operator==(const RecordingTimeline &, const RecordingTimeline &) = default;

private:
    std::optional<MediaTime> m_startTime;
    MediaTime m_pausedDuration;
    std::optional<MediaTime> m_pauseStart;
};
