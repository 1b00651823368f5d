#pragma once

class LibraryController;

// The capture-history strip across the top of the pointer's screen.
class CaptureHistoryController
{
public:
    virtual ~CaptureHistoryController() = default;

    // Whether the strip is shown (its panel exists).
    virtual bool isShown() const = 0;
    virtual void show(LibraryController &library) = 0;
    virtual void close(bool animated) = 0;
};
