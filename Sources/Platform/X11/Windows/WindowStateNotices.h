#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>

// Keeps from Qt the notices that a window's state properties (WM_STATE, _NET_WM_STATE) changed, for
// the windows `quiet` names. Qt answers each such notice with one or two trips of its own to the X
// server to read the state back, on the GUI thread; the window manager changes those properties
// several times for every window it maps, and while the server is busy (other programs repainting
// what a closed overlay uncovered) each trip waits on it for milliseconds. Only windows whose state
// Qt need not track (never minimised, maximised or full-screen) may be named. Does nothing where the
// application does not run on X11. GUI thread.
class WindowStateNotices : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WindowStateNotices(std::function<bool(quint32 window)> quiet, QObject *parent = nullptr);
    ~WindowStateNotices() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<bool(quint32)> m_quiet;
    quint32 m_wmState = 0;
    quint32 m_netWmState = 0;
    bool m_installed = false;
};
