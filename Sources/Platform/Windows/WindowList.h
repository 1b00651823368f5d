#pragma once

#include "Platform/Windows/WindowInfo.h"

#include <QList>

// The desktop's windows; tests replace it with a fake.
class WindowList
{
public:
    virtual ~WindowList() = default;
    // The windows on screen, front to back, without desktop elements.
    virtual QList<WindowInfo> windows() = 0;
    // The window that has the focus, 0 when there is none.
    virtual quint32 activeWindow() = 0;
};
