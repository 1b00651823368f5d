#pragma once

#include "FramewrightPixels/ObjectSnap/PixelGrid.h"
#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include <array>
#include <optional>
#include <span>

// Finding on-screen objects (panels, buttons, fields, pictures, headings) from the pixels of a
// snapshot alone, and the rectangle tools the search is built from. All coordinates are grid pixels.
namespace ObjectSnap {

// The named colour tolerances of object snapping.
enum class Tolerance : int { zero = 0, low = 7, medium = 13, high = 26 };
inline constexpr std::array<Tolerance, 4> allTolerances { Tolerance::zero, Tolerance::low, Tolerance::medium,
    Tolerance::high };

// The tolerance levels the selection tries, in this order.
inline constexpr std::array<int, 4> objectLevels { 2, 4, 7, 13 };

// The part of the rectangle that holds content, or nothing: bands of rows (then columns) are cut from
// each side while they are smooth along themselves and continue the colour of the band before them.
std::optional<PixelRect> trim(const PixelRect &rect, const PixelGrid &grid, int tolerance);

// The rectangle grown over the content next to it: joined across fewer than gapY plain rows and fewer
// than gapX plain columns. Nothing when the result would cover more than maximumPixels pixels, or when
// the rectangle lies wholly outside the grid.
std::optional<PixelRect> grow(
    const PixelRect &rect, const PixelGrid &grid, int gapX, int gapY, int tolerance, qint64 maximumPixels);

// What a search needs besides the pointer; the same for every search over one still.
struct SearchLimits
{
    int minimumSide = 12; // the shortest side of an object; its longer side is at least twice this
    qint64 maximumPixels = 1'500'000; // the most pixels one region flood may take
    int rim = 4; // the widest border or shadow that belongs to an object

    // The selection overlay's values: 12 and 4 points at the grid's pixels per point, and at most 40 %
    // of the screen or 1,500,000 pixels per flood.
    static SearchLimits forSelection(int gridWidth, int gridHeight, double pixelsPerPoint);

    friend bool operator==(const SearchLimits &, const SearchLimits &) = default;
};

// The object under pixel (x, y), or nothing. Allocates its work buffers for this one call; to search
// a still again and again, keep a Searcher instead.
std::optional<PixelRect> object(
    int x, int y, const PixelGrid &grid, std::span<const int> levels, const SearchLimits &limits);

} // namespace ObjectSnap
