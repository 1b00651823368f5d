/*
 * Normalises frame and scale on construction only; equality compares the scales exactly, with no
 * tolerance.
 */
#include "FramewrightCore/Geometry/DisplayGeometry.h"

#include "FramewrightCore/Geometry/Rects.h"

#include <cmath>

// NaN is tested by name because NaN < 1 is false and would let it through.
DisplayGeometry::DisplayGeometry(std::uint32_t id, const QRectF &globalFrame, double devicePixelRatio)
    : displayID(id)
    , frame(Rects::integral(globalFrame))
    , scale(std::isnan(devicePixelRatio) || devicePixelRatio < 1 ? 1.0 : devicePixelRatio)
{ }

bool operator==(const DisplayGeometry &a, const DisplayGeometry &b)
{
    return a.displayID == b.displayID && Rects::equal(a.frame, b.frame) && a.scale == b.scale;
}
