#pragma once

#include <QImage>
#include <QList>

// Decides, from successive pictures of the places our hidden windows covered, when the screen shows
// what lies beneath them. An X server without a compositor keeps no copy of covered windows: the
// windows beneath repaint after ours are gone, and a compositor repaints on its own schedule, so the
// screen is watched rather than trusted.
//
// A place is settled once its pixels have changed from what our window showed and then stayed the
// same for `quietMs`, or when they have not changed at all for `unchangedMs` (nothing there repaints,
// or what lay beneath looked the same). After `deadlineMs` the grab goes ahead regardless.
class SettleTracker
{
public:
    struct Timing
    {
        int quietMs = 30;
        int unchangedMs = 150;
        int deadlineMs = 500;
    };
    enum class State { Waiting, Settled, TimedOut };

    explicit SettleTracker(const QList<QImage> &before, Timing timing);
    SettleTracker(const QList<QImage> &before) : SettleTracker(before, Timing()) { }

    // One look at every place, `elapsedMs` after the windows were hidden.
    State observe(const QList<QImage> &now, qint64 elapsedMs);

private:
    struct Place
    {
        QImage before;
        QImage last;
        qint64 lastChangeMs = 0;
        bool changed = false;
    };
    QList<Place> m_places;
    Timing m_timing;
};
