#pragma once

#include "Framewright/Capture/DisplayPlaces.h"

// The connected displays as the screen list reads them, and the pointer's as Qt knows it.
class ScreenListDisplays : public DisplayPlaces
{
public:
    std::optional<qreal> scale(quint32 displayID) override;
    std::optional<QRectF> frame(quint32 displayID) override;
    std::pair<quint32, qreal> pointerDisplay() override;
};
