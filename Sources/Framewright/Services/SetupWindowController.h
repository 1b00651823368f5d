#pragma once

#include <functional>

// The first-run setup window.
class SetupWindowController
{
public:
    virtual ~SetupWindowController() = default;

    // Opens or brings forward the setup window; its try-it button runs tryItNow.
    virtual void show(std::function<void()> tryItNow) = 0;
};
