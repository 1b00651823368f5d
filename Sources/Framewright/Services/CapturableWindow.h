#pragma once

#include "Platform/Windows/WindowInfo.h"

#include <QRectF>

// One window that the window picker offers, with its frame in Qt's desktop coordinates (points). The
// capture flows choose the windows (CapturableWindows) and the selection shows them.
struct CapturableWindow
{
    WindowInfo info;
    QRectF frame;

    friend bool operator==(const CapturableWindow &, const CapturableWindow &) = default;
};
