#pragma once

#include "Framewright/Capture/CaptureError.h"
#include "Platform/Screens/ScreenDescription.h"
#include "Platform/Windows/WindowInfo.h"

#include <QList>
#include <QSet>

#include <memory>

class CapturePlatform;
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

// The platform's screens and its window list.
class PlatformShareableContentSource final : public ShareableContentSource
{
public:
    // Without a window list (no display) every fetch fails.
    explicit PlatformShareableContentSource(CapturePlatform &platform);
    CaptureResult<ShareableContent> fetch() override;

private:
    CapturePlatform &m_platform;
    std::shared_ptr<WindowList> m_windows;
};
