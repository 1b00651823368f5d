#pragma once

#include <QPointF>

// The arithmetic of the pin strip's opacity controls.
namespace PinStripMath {

// The whole percent of an opacity (0…1), halves away from zero.
int percent(double opacity);
// A scrub that began at startPercent and has travelled `translation` (y downward): one point is one
// percentage point, right and up raise it. The opacity it gives, in steps of 0.01.
double scrubbed(double startPercent, const QPointF &translation);
// The opacity at x on a slider of that width: its knob is 20 wide, so the track is width − 20 and the
// knob's centre is 10 in from either end.
double sliderValue(qreal x, qreal width);
// The track length of a slider of that width.
qreal track(qreal width);

} // namespace PinStripMath
