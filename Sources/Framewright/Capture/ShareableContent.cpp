#include "Framewright/Capture/ShareableContent.h"

#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Windows/WindowList.h"

QSet<quint32> ShareableContent::displayIDs() const
{
    QSet<quint32> ids;
    for (const ScreenDescription &d : displays)
        ids.insert(d.displayID);
    return ids;
}

QSet<quint32> ShareableContent::windowIDs() const
{
    QSet<quint32> ids;
    for (const WindowInfo &w : windows)
        ids.insert(w.id);
    return ids;
}

const ScreenDescription *ShareableContent::display(quint32 displayID) const
{
    for (const ScreenDescription &d : displays) {
        if (d.displayID == displayID)
            return &d;
    }
    return nullptr;
}

const WindowInfo *ShareableContent::window(quint32 windowID) const
{
    for (const WindowInfo &w : windows) {
        if (w.id == windowID)
            return &w;
    }
    return nullptr;
}

PlatformShareableContentSource::PlatformShareableContentSource(CapturePlatform &platform)
    : m_platform(platform), m_windows(platform.separateWindowList())
{ }

CaptureResult<ShareableContent> PlatformShareableContentSource::fetch()
{
    if (!m_windows)
        return CaptureError::fromGrab(GrabError::NoDisplay);
    ShareableContent content;
    content.displays = m_platform.screens();
    if (content.displays.isEmpty())
        return CaptureError::fromGrab(GrabError::NoDisplay);
    content.windows = m_windows->windows();
    return content;
}
