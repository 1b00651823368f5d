/*
 * Derives a search's limits from the grid size and display scale, and runs one-off searches whose
 * work buffers last for a single call.
 */
#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"

#include "FramewrightPixels/ObjectSnap/ObjectSearch.h"
#include "FramewrightPixels/ObjectSnap/SnapFill.h"

#include <cmath>

namespace ObjectSnap {

SearchLimits SearchLimits::forSelection(int gridWidth, int gridHeight, double pixelsPerPoint)
{
    // A scale that is no number of pixels per point (no view width yet) counts as one.
    if (!std::isfinite(pixelsPerPoint) || pixelsPerPoint <= 0 || pixelsPerPoint > 1e6)
        pixelsPerPoint = 1;
    SearchLimits limits;
    limits.minimumSide = int(std::round(pixelsPerPoint * 12));
    limits.rim = int(std::round(pixelsPerPoint * 4));
    // Widened to 64 bits before multiplying, so a large grid cannot overflow int; 2560 x 1440
    // gives 1,474,560, just under the cap.
    limits.maximumPixels = std::min<qint64>(qint64(gridWidth) * gridHeight * 2 / 5, 1'500'000);
    return limits;
}

std::optional<PixelRect> object(
    int x, int y, const PixelGrid &grid, std::span<const int> levels, const SearchLimits &limits)
{
    if (!grid.containsPixel(x, y))
        return std::nullopt;
    // Declared before the search, which keeps a reference to it, so that it is destroyed later.
    Fill fill(grid.pixelCount(),
        Fill::capacityFor(grid.pixelCount(), limits.maximumPixels, TextLines::inkLimitFor(limits.minimumSide)));
    ObjectSearch search(grid, fill, nullptr, limits, x, y);
    return search.run(levels);
}

} // namespace ObjectSnap
