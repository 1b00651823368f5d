#pragma once

#include "Platform/Input/PointerWheel.h"
#include "Platform/X11/Input/ExcursionCrossingFilter.h"

#include <memory>

class WheelScroll;
class XcbConnection;

// The wheel through XTEST on the connection the platform's grabs share. The pointer's trips to the
// point and back are announced to a crossing filter, installed when the wheel is made, so that our
// own windows never hear of them (see ExcursionCrossingFilter).
class X11PointerWheel final : public PointerWheel
{
public:
    explicit X11PointerWheel(std::shared_ptr<XcbConnection> display);
    ~X11PointerWheel() override;

    bool scrollDown(const QPoint &nativePoint, int notches) override;

private:
    ExcursionCrossingFilter m_crossings;
    std::shared_ptr<XcbConnection> m_display;
    // Opened at the first turn, on the turning thread; tried again at the next turn while it fails.
    std::unique_ptr<WheelScroll> m_scroll;
};
