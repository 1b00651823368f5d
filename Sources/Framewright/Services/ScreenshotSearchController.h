#pragma once

// The screenshot search.
class ScreenshotSearchController
{
public:
    virtual ~ScreenshotSearchController() = default;

    // Stops a running search or model preparation and a model download it started.
    virtual void cancel() = 0;
};
