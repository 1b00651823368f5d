#pragma once

#include <QtGlobal>

#include <optional>

// The capture time of a stream of audio frames, from one noisy measurement per chunk (the clock less
// the stream's latency). Between measurements time follows the count of frames, so chunks join
// without gaps; the measurements only pull it slowly towards themselves, and a jump beyond the limit
// (a dropout, a device that stalled) starts the count afresh.
class SampleClock
{
public:
    SampleClock(int sampleRate, qint64 resetLimitNs) : m_rate(sampleRate), m_resetLimit(resetLimitNs) { }

    // The time of the first frame of a chunk measured at `measuredNs`; the chunk is `frames` long.
    qint64 place(qint64 measuredNs, qint64 frames);
    // Frames that passed without data (a hole in the stream).
    void skip(qint64 frames) { m_frames += frames; }

private:
    qint64 predicted() const;

    int m_rate = 48000;
    qint64 m_resetLimit = 0;
    std::optional<qint64> m_anchor;
    qint64 m_frames = 0;
};
