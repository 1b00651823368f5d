#pragma once

#include "Framewright/Capture/CoveringWindows.h"
#include "Framewright/Capture/SettleTracker.h"

#include <QFuture>
#include <QList>
#include <QRect>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class ScreenGrabber;

// An X server cannot leave windows out of a grab, so our own windows that would be caught are taken
// off the screen for it and brought back after it. Which windows are ours: the top-level QWidgets and
// QWindows of this process, found by their X window ids. Nor does a server without a compositor keep
// the pixels of a covered window: a window grabbed on its own is brought to the front for the grab and
// put back after it. GUI thread only; the grabs themselves run on a thread of the concealer's own, one
// at a time, since a 4K grab and its pixel conversion would otherwise keep the GUI thread from its
// events for tens of milliseconds.
class PanelConcealer
{
public:
    // Asks the window manager to restack a window: below another, or to the front (WindowStacking).
    using Restack = std::function<bool(quint32 window, std::optional<quint32> below)>;
    // Sends the windows hidden, shown or restacked to the display server at once (CapturePlatform::flush);
    // none: the toolkit sends them in its own time.
    using Flush = std::function<void()>;

    explicit PanelConcealer(std::shared_ptr<ScreenGrabber> grabber, SettleTracker::Timing timing = {},
        Restack restack = {}, Flush flush = {});

    // Runs `grab` on the grab thread once none of the windows among `windowIDs` shows over any of
    // `nativeAreas` (root coordinates, device pixels), then shows the windows it hid again. With
    // nothing to hide, `grab` is queued at once; otherwise once the screen has settled. Windows that
    // are not ours, not shown, or away from the areas are left alone. With `raise`, and a grabber
    // that cannot read a covered window's own pixels, that window is also brought to the front until
    // its covered parts have settled, and put back after the grab.
    void whileConcealed(const QSet<quint32> &windowIDs, const QList<QRect> &nativeAreas, std::function<void()> grab,
        const std::optional<CoveringWindows::Raise> &raise = std::nullopt);

    // Runs `work` on the grab thread, after the grabs queued before it.
    QFuture<void> onGrabThread(std::function<void()> work);

private:
    std::shared_ptr<ScreenGrabber> m_grabber;
    SettleTracker::Timing m_timing;
    Restack m_restack;
    Flush m_flush;
    std::shared_ptr<QThreadPool> m_grabThread;
};
