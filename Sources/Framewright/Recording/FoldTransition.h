#pragma once

#include <QRect>
#include <QRectF>

class QWidget;

// The fold of the record bar into the take's controls: a translucent rounded shape glides and
// reshapes from where the bar stood into the target window's place and capsule, then the target fades
// in under it. Without a compositor no window can be translucent, so the target just appears.
namespace FoldTransition {

// The fold panel's frame: both rectangles with 24 points round them.
QRect bounds(const QRect &from, const QRect &end);
// The shape at its start and at its end, in the fold panel's coordinates, with its corner radius.
struct Shape
{
    QRectF rect;
    qreal radius = 16;
    friend bool operator==(const Shape &, const Shape &) = default;
};
Shape startShape(const QRect &from, const QRect &bounds);
Shape endShape(const QRect &end, const QRect &bounds);

// Plays the fold from `from` (Qt desktop coordinates) to the target window, which is already placed
// and shown. Returns at once; the panel closes itself when the fold ends.
void run(const QRect &from, QWidget *target);

} // namespace FoldTransition
