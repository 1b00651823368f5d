/*
 * Answers display lookups from the capture platform, held weakly: once the platform is gone, there
 * is no display.
 */
#include "Framewright/Capture/CaptureDesktop.h"

#include "Platform/Capture/CapturePlatform.h"

PlatformCaptureDesktop::PlatformCaptureDesktop(CapturePlatform &platform) : m_platform(&platform)
{ }

std::optional<ScreenDescription> PlatformCaptureDesktop::liveScreen(quint32 displayID) const
{
    return m_platform ? m_platform->screen(displayID) : std::nullopt;
}
