#pragma once

#include "FramewrightCore/Settings/RecordingOptions.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// The size and place of the camera bubble inside the recorded area. Rectangles are in global points
// with y upward (minimum y is the lower edge on screen). The bubble is remembered as an anchor, its
// position as fractions of the free room inside the area, so that it follows the area when the area
// moves or is resized.
namespace CameraBubbleLayout {

// The distance the bubble keeps from the area's edges.
constexpr double inset = 24;

// The chosen side, shrunk to leave the inset on both sides, never below 32 points.
double side(CameraSize size, const QRectF &area);
// The first placement: the lower right corner, inset from both edges.
QRectF start(CameraSize size, const QRectF &area);
// Moved back inside the area; a rectangle larger than the area ends flush with its maximum edges.
QRectF keptInside(const QRectF &rect, const QRectF &area);
QPointF anchor(const QRectF &bubble, const QRectF &area);
QRectF frame(const QPointF &anchor, double side, const QRectF &area);
// The part of a camera picture of `picture` pixels that, scaled, fills `bubble` pixels: the centred
// rectangle of the bubble's proportions, cut at the long sides. Its left and top edges lie on even
// pixels, so that it starts on a whole chroma sample of a subsampled picture. Empty when either size
// is empty.
QRect pictureCrop(QSize picture, QSize bubble);

} // namespace CameraBubbleLayout
