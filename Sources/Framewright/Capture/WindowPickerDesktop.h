#pragma once

#include "Platform/Screens/ScreenDescription.h"
#include "Platform/Windows/WindowInfo.h"

#include <QImage>
#include <QList>
#include <QSet>

// What the window picker reads off the desktop: the windows it may offer and the screens it covers,
// which of those windows are our own, a window's icon, and whether Shift is held as a window is picked.
class WindowPickerDesktop
{
public:
    virtual ~WindowPickerDesktop() = default;

    // Front to back.
    virtual QList<WindowInfo> windows() const = 0;
    // The primary first.
    virtual QList<ScreenDescription> screens() const = 0;
    virtual qint32 ownPID() const = 0;
    // Our own windows that the picker offers like any other application's (see CapturableWindows).
    virtual QSet<quint32> ownOrdinaryWindows() const = 0;
    virtual QImage icon(const WindowInfo &window) const = 0;
    virtual bool shiftHeld() const = 0;
};
