#pragma once

#include "Platform/Screens/ScreenDescription.h"

#include <QPointer>
#include <QSet>

#include <optional>

class CapturePlatform;

// What the capture service asks of the desktop as a capture starts: a display as it is now, and the
// program's own panels to keep out of the picture.
class CaptureDesktop
{
public:
    virtual ~CaptureDesktop() = default;

    // The display as Qt reports it at this moment; none once it is gone. An exact region must fit it.
    virtual std::optional<ScreenDescription> liveScreen(quint32 displayID) const = 0;
    // Our floating panels that are showing, by X window id.
    virtual QSet<quint32> visiblePanels() const = 0;
};

// The platform's displays, with no panels of ours; the program adds its panels in a subclass.
class PlatformCaptureDesktop : public CaptureDesktop
{
public:
    explicit PlatformCaptureDesktop(CapturePlatform &platform);

    std::optional<ScreenDescription> liveScreen(quint32 displayID) const override;
    QSet<quint32> visiblePanels() const override { return {}; }

private:
    QPointer<CapturePlatform> m_platform;
};
