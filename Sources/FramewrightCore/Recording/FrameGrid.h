#pragma once

#include "FramewrightCore/Recording/MediaTime.h"

#include <optional>

// Snaps movie times onto a fixed frame rate. Frames come out strictly increasing in slot, at most one
// per slot; a frame on a slot already used is dropped, and gaps are left as they are.
class FrameGrid
{
public:
    explicit FrameGrid(int fps);

    int fps() const { return m_fps; }

    // The slot time (slot index over fps) of a frame at the given time, or none when the frame is
    // dropped. The slot is the time × fps, rounded to nearest with halves away from zero.
    std::optional<MediaTime> time(MediaTime time);

    friend bool operator==(const FrameGrid &, const FrameGrid &) = default;

private:
    int m_fps = 1;
    std::optional<qint64> m_lastIndex;
};
