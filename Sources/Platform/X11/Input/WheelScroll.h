#pragma once

#include <QPoint>

#include <functional>
#include <memory>

class XcbConnection;

// Scrolls whatever lies under a point as a user's mouse wheel would, through XTEST: the pointer goes
// to the point, the wheel turns down (button 5) a number of notches, and the pointer goes back exactly
// where it was. X11 knows no pixel deltas: how far one notch moves is up to the scrolled program.
class WheelScroll
{
public:
    // Nothing when no X server answers or it lacks XTEST.
    static std::unique_ptr<WheelScroll> open(std::shared_ptr<XcbConnection> connection);

    // `nativePoint` in root coordinates (device pixels). False when the server did not take the
    // events (it has gone, or the pointer could not be read).
    bool scrollDown(const QPoint &nativePoint, int notches);

    // Told, before the pointer leaves, where it goes and where it comes back to (root coordinates);
    // not told when it is at the point already.
    void setTripObserver(std::function<void(const QPoint &away, const QPoint &back)> observer)
    {
        m_tripObserver = std::move(observer);
    }

private:
    explicit WheelScroll(std::shared_ptr<XcbConnection> connection) : m_connection(std::move(connection)) { }

    std::shared_ptr<XcbConnection> m_connection;
    std::function<void(const QPoint &, const QPoint &)> m_tripObserver;
};
