#pragma once

#include "FramewrightPixels/ObjectSnap/PixelGrid.h"
#include "FramewrightPixels/ObjectSnap/PixelRect.h"

namespace ObjectSnap {

class KeyTable;

// How colourful a rectangle is (for the object search within this module), from every second row and
// column: the share in per cent of the samples taken by the three most frequent 15-bit keys, and the
// number of keys sampled. A flat area gives a high top and few keys, a photograph a low top and many.
struct ColourStatistics
{
    int top = 100;
    int distinct = 0;

    friend bool operator==(const ColourStatistics &, const ColourStatistics &) = default;
};

// The rectangle is clamped to the grid first; one without samples gives (100, 0).
ColourStatistics colours(const PixelRect &rect, const PixelGrid &grid);
// The same, counting in a table the caller keeps; the table is left cleared.
ColourStatistics colours(const PixelRect &rect, const PixelGrid &grid, KeyTable &table);

} // namespace ObjectSnap
