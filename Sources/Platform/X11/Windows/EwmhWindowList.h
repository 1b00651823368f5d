#pragma once

#include "Platform/Windows/WindowList.h"

#include <QByteArray>
#include <QImage>

#include <memory>

class XcbConnection;

// The window list of an EWMH window manager: _NET_CLIENT_LIST_STACKING, read on our own connection.
class EwmhWindowList final : public WindowList
{
public:
    // Nothing when no X server answers.
    static std::unique_ptr<EwmhWindowList> create(const QByteArray &displayName = {});
    // On a connection that others share (the grabber, the app lookup); nothing without one.
    static std::unique_ptr<EwmhWindowList> create(std::shared_ptr<XcbConnection> connection);
    explicit EwmhWindowList(std::shared_ptr<XcbConnection> connection);
    ~EwmhWindowList() override;

    QList<WindowInfo> windows() override;
    quint32 activeWindow() override;
    // The window's _NET_WM_ICON nearest to `side` pixels; null when it has none.
    QImage icon(quint32 window, int side);

private:
    std::shared_ptr<XcbConnection> m_x;
};
