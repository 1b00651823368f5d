#pragma once

#include "Framewright/Capture/CaptureDesktop.h"

// The platform's displays, and as our panels the floating panels and the pictures still flying to
// their cards.
class ProgramCaptureDesktop : public PlatformCaptureDesktop
{
public:
    using PlatformCaptureDesktop::PlatformCaptureDesktop;

    QSet<quint32> visiblePanels() const override;
};
