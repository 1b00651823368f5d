#pragma once

#include <QAbstractNativeEventFilter>

// Whether a compositing manager owns the _NET_WM_CM_S0 selection, kept current by the server's
// selection notices (XFixes) instead of being asked at every call: panels ask it each time one is
// made, and they are made in numbers at moments when the server is busy. Asks the server once, at
// the first call. GUI thread; false where the application does not run on X11.
class CompositorWatch : public QAbstractNativeEventFilter
{
public:
    // The watch of the running application, made at the first call.
    static CompositorWatch &instance();

    bool running() const { return m_running; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    CompositorWatch();

    bool m_running = false;
    quint32 m_selection = 0;
    quint8 m_selectionNotify = 0;
};
