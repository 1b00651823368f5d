#pragma once

#include <functional>

// The desktop covers: windows that hide the desktop icons, one per display.
class DesktopController
{
public:
    virtual ~DesktopController() = default;

    // Whether the user has hidden the desktop icons.
    virtual bool shownByUser() const = 0;
    // When the desktop settings hide the icons while capturing, raises the covers and keeps them up
    // while whileCapturing answers true; done runs once they are up, or at once when there is nothing
    // to do.
    virtual void hideIconsForCapture(std::function<bool()> whileCapturing, std::function<void()> done) = 0;
    // Builds the covers ahead of the first capture; done runs afterwards.
    virtual void prepare(std::function<void()> done) = 0;
    // Closes and forgets every cover.
    virtual void removeCovers() = 0;
    // Stops the watch that takes the covers down after a capture.
    virtual void stopCaptureWatch() = 0;
    // Flips the user's choice to hide the desktop icons.
    virtual void toggle() = 0;
    // done runs once shown covers have been in front long enough to be in a still; at once without covers.
    virtual void waitUntilCovered(std::function<void()> done) = 0;
};
