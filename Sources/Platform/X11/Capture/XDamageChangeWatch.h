#pragma once

#include "Platform/Capture/ScreenChangeWatch.h"

#include <QByteArray>
#include <QPoint>

#include <chrono>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

class XcbConnection;

// Screen changes from the X server's DAMAGE extension on the root window, the pointer from a pointer
// query and XFixes cursor notifications. Its connection is its own, since it reads events; one thread
// at a time may ask.
class XDamageChangeWatch final : public ScreenChangeWatch
{
public:
    // Some drawing never reports damage (overlay planes, a few direct-rendering paths): a change is
    // assumed after `assumeChangeAfter` without one, so that such content still moves in a recording.
    static constexpr std::chrono::milliseconds defaultAssumeChangeAfter { 500 };

    // Nothing when no X server answers or it lacks DAMAGE or XFixes.
    static std::unique_ptr<XDamageChangeWatch> create(
        const QByteArray &displayName = {}, std::chrono::milliseconds assumeChangeAfter = defaultAssumeChangeAfter);
    ~XDamageChangeWatch() override;

    bool changedSince(const QRect &area, bool withCursor) override;

private:
    XDamageChangeWatch(std::shared_ptr<XcbConnection> connection, std::chrono::milliseconds assumeChangeAfter);

    std::shared_ptr<XcbConnection> m_connection;
    std::chrono::milliseconds m_assumeChangeAfter;
    uint32_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    uint8_t m_fixesEvent = 0;
    bool m_first = true;
    std::optional<QPoint> m_pointer;
    std::chrono::steady_clock::time_point m_lastChange;
};
