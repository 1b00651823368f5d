#pragma once

#include "FramewrightCore/Library/CaptureApp.h"

#include <QtGlobal>

#include <optional>

// The application of a window picked for a window capture; it may be this program's own.
class WindowApps
{
public:
    virtual ~WindowApps() = default;

    virtual std::optional<CaptureApp> appForWindow(quint32 windowID) = 0;
};
