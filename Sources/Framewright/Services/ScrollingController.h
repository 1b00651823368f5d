#pragma once

// The scrolling capture.
class ScrollingController
{
public:
    virtual ~ScrollingController() = default;

    // Whether a scrolling capture runs.
    virtual bool isActive() const = 0;
};
