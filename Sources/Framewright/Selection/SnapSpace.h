#pragma once

#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The meeting of a selection view's overlay points (origin bottom-left, y upward) and the pixels of its
// snapping grid (origin top-left, y downward, half-open rectangles).
struct SnapSpace
{
    qreal scale = 1; // grid pixels per point
    QSizeF view; // the view's size in points

    // The space of a view: the grid's width over the view's when there is a grid, else the view's own
    // scale (a view without width counts one pixel per point).
    static SnapSpace of(const QSizeF &view, std::optional<int> gridWidth, qreal viewScale);

    // The pixels a rectangle of points touches: edges rounded outwards.
    PixelRect pixels(const QRectF &rect) const;
    QRectF points(const PixelRect &rect) const;
    // The pixel under a point, each coordinate truncated toward zero.
    QPoint pixel(const QPointF &point) const;
    // A found object in points, or nothing: also nothing for one that covers at least 90 % of the view
    // both ways, since a whole screen is no object.
    std::optional<QRectF> objectRect(const std::optional<PixelRect> &found) const;
};
