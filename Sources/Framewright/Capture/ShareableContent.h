#pragma once

#include "Framewright/Capture/CaptureError.h"
#include "Platform/Screens/ScreenDescription.h"
#include "Platform/Windows/WindowInfo.h"

#include <QList>
#include <QSet>

#include <memory>

class WindowList;

// What can be captured: the connected displays and the windows on screen, front to back.
struct ShareableContent
{
    QList<ScreenDescription> displays;
    QList<WindowInfo> windows;

    QSet<quint32> displayIDs() const;
    QSet<quint32> windowIDs() const;
    const ScreenDescription *display(quint32 displayID) const;
    const WindowInfo *window(quint32 windowID) const;
};

// Where the content comes from; tests replace it.
class ShareableContentSource
{
public:
    virtual ~ShareableContentSource() = default;
    virtual CaptureResult<ShareableContent> fetch() = 0;
};

// The screens as Qt and RandR report them, and the window manager's window list.
class X11ShareableContentSource final : public ShareableContentSource
{
public:
    // Without a window list (no X server) every fetch fails.
    explicit X11ShareableContentSource(std::shared_ptr<WindowList> windows);
    CaptureResult<ShareableContent> fetch() override;

private:
    std::shared_ptr<WindowList> m_windows;
};
