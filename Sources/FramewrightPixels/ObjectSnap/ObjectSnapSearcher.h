#pragma once

#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"

#include <memory>

namespace ObjectSnap {

class EdgeMasks;
class Fill;

// Object searches over one still, again and again: the grid, the limits and the work buffers are set
// up once when the still arrives, so a search per pointer move allocates nothing. One searcher runs
// one search at a time; searches that must run side by side (a hover and a click) each need their own
// searcher, which may share the grid.
class Searcher
{
public:
    // Prepares the still for searches at the given tolerance levels; searches at other levels are
    // answered alike, only more slowly.
    Searcher(PixelGrid grid, const SearchLimits &limits, std::span<const int> preparedLevels = objectLevels);
    ~Searcher();
    Searcher(Searcher &&) noexcept;
    Searcher &operator=(Searcher &&) noexcept;
    Searcher(const Searcher &) = delete;
    Searcher &operator=(const Searcher &) = delete;

    const PixelGrid &grid() const { return m_grid; }
    const SearchLimits &limits() const { return m_limits; }

    // The object under pixel (x, y), or nothing; the same answer as ObjectSnap::object.
    std::optional<PixelRect> object(int x, int y, std::span<const int> levels = objectLevels);

private:
    PixelGrid m_grid;
    SearchLimits m_limits;
    std::unique_ptr<EdgeMasks> m_masks;
    std::unique_ptr<Fill> m_fill;
};

} // namespace ObjectSnap
