#pragma once

#include <QPointF>
#include <QRectF>

// The selection overlay keeps its areas in overlay points: the origin at the bottom-left corner of its
// screen and y growing upward, the space the overlay placement helpers of FramewrightGeometry work in.
// Qt widgets put the origin at the top-left with y downward. These are the only conversions between
// the two; both directions are the same flip against the screen's height.
namespace OverlaySpace {

QPointF fromWidget(const QPointF &widgetPoint, qreal height);
QRectF fromWidget(const QRectF &widgetRect, qreal height);
QPointF toWidget(const QPointF &overlayPoint, qreal height);
QRectF toWidget(const QRectF &overlayRect, qreal height);

} // namespace OverlaySpace
