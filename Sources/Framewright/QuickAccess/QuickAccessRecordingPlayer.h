#pragma once

struct LibraryItem;

// Plays a movie or a GIF opened from its card at once, in the program's media viewer.
class QuickAccessRecordingPlayer
{
public:
    virtual ~QuickAccessRecordingPlayer() = default;

    virtual void play(const LibraryItem &item) = 0;
};
