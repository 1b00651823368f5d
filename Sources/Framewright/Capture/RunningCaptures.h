#pragma once

// Whether a capture that holds no gate session runs now. A recording or a scrolling capture gives its
// session back once its area is chosen and then runs for as long as the user likes; a capture started
// beside it would fight it for the screen.
class RunningCaptures
{
public:
    virtual ~RunningCaptures() = default;

    virtual bool anyRunning() const = 0;
};
