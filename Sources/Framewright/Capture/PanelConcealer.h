#pragma once

#include "Framewright/Capture/SettleTracker.h"

#include <QFuture>
#include <QList>
#include <QRect>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>

class ScreenGrabber;

// An X server cannot leave windows out of a grab, so our own windows that would be caught are taken
// off the screen for it and brought back after it. Which windows are ours: the top-level QWidgets and
// QWindows of this process, found by their X window ids. GUI thread only; the grabs themselves run
// on a thread of the concealer's own, one at a time, since a 4K grab and its pixel conversion would
// otherwise keep the GUI thread from its events for tens of milliseconds.
class PanelConcealer
{
public:
    explicit PanelConcealer(std::shared_ptr<ScreenGrabber> grabber, SettleTracker::Timing timing = {});

    // Runs `grab` on the grab thread once none of the windows among `windowIDs` shows over any of
    // `nativeAreas` (root coordinates, device pixels), then shows the windows it hid again. With
    // nothing to hide, `grab` is queued at once; otherwise once the screen has settled. Windows that
    // are not ours, not shown, or away from the areas are left alone.
    void whileConcealed(const QSet<quint32> &windowIDs, const QList<QRect> &nativeAreas, std::function<void()> grab);

    // Runs `work` on the grab thread, after the grabs queued before it.
    QFuture<void> onGrabThread(std::function<void()> work);

private:
    std::shared_ptr<ScreenGrabber> m_grabber;
    SettleTracker::Timing m_timing;
    std::shared_ptr<QThreadPool> m_grabThread;
};
