#pragma once

#include <functional>

// Still captures of the screen. The application shell only warms it up.
class CaptureService
{
public:
    virtual ~CaptureService() = default;

    // Takes one 2 × 2 capture of the first display and throws it away, so that the first real capture
    // starts quickly. Errors are ignored; done runs on the GUI thread afterwards.
    virtual void warmUp(std::function<void()> done) = 0;
};
