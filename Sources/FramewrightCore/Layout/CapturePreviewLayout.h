#pragma once

#include "FramewrightCore/Settings/CaptureOptions.h"

#include <QRectF>
#include <QSizeF>

// Size and place of the floating capture preview, shown beside a quick-access card or centred over a
// rectangle. Lengths in points; rounding to the nearest whole number, halves away from zero.
namespace CapturePreviewLayout {

// The largest part of the screen's width and height the preview may take.
inline constexpr double share = 0.7;
// The smallest preview width and height.
inline constexpr double smallest = 80;
// Between the preview and the card it stands beside.
inline constexpr double gap = 12;
// Kept from every edge of the screen.
inline constexpr double margin = 12;

// The preview size for a medium of the given size (a 16:10 frame of half the screen's width when
// the medium has no size), never enlarged, each side at least smallest.
QSizeF size(const QSizeF &medium, const QRectF &screen);

// Where the medium sits, scaled down to fit and centred, inside a box (origin relative to the box).
QRectF mediaRect(const QSizeF &medium, const QSizeF &box);

// Beside a card: to its left when the cards stack on the right edge, to its right otherwise;
// centred on the card vertically; kept on screen.
QRectF frame(const QSizeF &size, const QRectF &beside, QuickAccessEdge edge, const QRectF &screen);

// Centred on a rectangle, kept on screen.
QRectF frame(const QSizeF &size, const QRectF &centredOn, const QRectF &screen);

// Moved, never resized, to lie within the screen less the margin; a frame too large for that sits at
// its near edge.
QRectF keptOnScreen(const QRectF &frame, const QRectF &screen);

} // namespace CapturePreviewLayout
