#pragma once

#include "FramewrightCore/Recording/DrawingOptions.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>

#include <optional>

class QPainter;

// The tools of a drawing canvas that follow the pointer instead of leaving marks: the laser's dot with
// its fading trail, and the spotlight's lit circle in the dimmed area. Where they are, what they cover
// and how they paint; the canvas keeps the time and asks for the repaints. Points are the canvas's.
struct DrawingCanvasPointer
{
    static constexpr double trailSeconds = 0.4;
    static constexpr double spotFadeSeconds = 0.2;

    struct TrailPoint
    {
        QPointF point;
        double time;
    };

    std::optional<QPointF> pointer; // while over the canvas
    QList<TrailPoint> trail; // the laser's, oldest first
    QRect painted; // the laser's pixels last painted
    std::optional<double> spotFadeFrom; // the spotlight fades since then, the pointer gone
    QPointF spotCentre;

    // Drops the points of the trail older than its life; whether any went.
    bool dropOldTrail(double now);
    // The laser's dot and trail, with room for the glow.
    QRect laserRect(InkSize size) const;
    // The laser's pixels, for shaping a window without a compositor.
    QRegion laserRegion(InkSize size) const;
    // The spotlight's circle with its rim.
    QRect spotRect(InkSize size) const;
    // Whether the spotlight shows or fades over a canvas that can show it.
    bool spotShows() const { return pointer || spotFadeFrom; }

    void paintLaser(QPainter &painter, InkSize size, ClickColor color, bool translucent) const;
    void paintSpotlight(QPainter &painter, const QRect &canvas, InkSize size, double now) const;
};
