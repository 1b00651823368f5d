#pragma once

#include <QtGlobal>

#include <optional>

// Places the chunks of one audio track on the movie's timeline by the track's own sample clock. Chunks
// normally follow each other; only a jump beyond the tolerance (a dropout, a pause cut out of the
// timeline) moves the track: a gap is filled with silence, an overlap is dropped. Nothing is written
// past the end once one is set.
class AudioTrackClock
{
public:
    struct Placement
    {
        qint64 silence = 0; // frames of silence to write first
        qint64 skip = 0; // frames to drop from the front of the chunk
        qint64 keep = 0; // frames of the chunk to write after those
        friend bool operator==(const Placement &, const Placement &) = default;
    };

    explicit AudioTrackClock(qint64 toleranceFrames = 0) : m_tolerance(toleranceFrames) { }

    // Where a chunk of `frames` frames that starts at movie frame `start` goes. The first chunk sets
    // the track's position (after silence from frame 0).
    Placement place(qint64 start, qint64 frames);
    // The frame after the last one written.
    qint64 position() const { return m_next; }
    // Frames beyond `end` are trimmed from every later chunk.
    void setEnd(qint64 end) { m_end = end; }
    bool reachedEnd() const { return m_end && m_next >= *m_end; }

private:
    qint64 m_tolerance = 0;
    qint64 m_next = 0;
    std::optional<qint64> m_end;
};
