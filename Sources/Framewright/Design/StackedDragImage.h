#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

// The picture of a drag of several captures: up to three of them as white cards fanned over each
// other, the first on top and upright, the second turned 3° clockwise, the third 6° the other way.
namespace StackedDragImage {

// In points.
constexpr QSize size { 206, 156 };
// Where the pointer holds the image: the front card, 18 points in from its lower right corner.
constexpr QPoint hotSpot { 160, 110 };
constexpr QSize cardSize { 150, 100 };
constexpr qreal cardRadius = 6;

// Draws the first three pictures at the given device pixel ratio; transparent without pictures.
QImage image(const QList<QImage> &pictures, qreal devicePixelRatio = 1);

} // namespace StackedDragImage
