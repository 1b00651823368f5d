#pragma once

#include "FramewrightPixels/ObjectSnap/PixelGrid.h"

namespace ObjectSnap::ColumnScan {

// Column tests of the rectangle tools, made for up to 16 neighbouring columns at once so that rows
// are read in memory order rather than one column at a time down the grid. Bit i of a result stands
// for column first + i; count is at most 16 and the columns lie in the grid.

// Whether every two vertically adjacent pixels of the column between minY and maxY - 1 are within the
// tolerance. Stops early once the lowest (or, with fromRight, the highest) column is known to fail,
// since a caller walking the columns in that order stops there: beyond it the bits are not exact.
quint32 smooth(const PixelGrid &grid, int first, int count, int minY, int maxY, int tolerance, bool fromRight);

// Whether every pixel of the column between minY and maxY - 1 is within the tolerance of the column's
// pixel at minY.
quint32 even(const PixelGrid &grid, int first, int count, int minY, int maxY, int tolerance);

} // namespace ObjectSnap::ColumnScan
