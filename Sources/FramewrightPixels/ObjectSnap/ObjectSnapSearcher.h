#pragma once

#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"

#include <memory>

namespace ObjectSnap {

class EdgeMasks;
class Fill;

// Object searches over one still, again and again: the grid, the limits, the local-test masks and
// the work buffers are set up once when the still arrives (off the main thread), so a search per
// pointer move allocates nothing. One searcher runs one search at a time; a search that must run beside
// another (a click beside a hover) takes a sibling, which shares the grid and masks but has buffers of
// its own.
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

    // A searcher over the same still and masks with buffers of its own.
    Searcher sibling() const;

    const PixelGrid &grid() const { return m_grid; }
    const SearchLimits &limits() const { return m_limits; }

    // The object under pixel (x, y), or nothing; the same answer as ObjectSnap::object.
    std::optional<PixelRect> object(int x, int y, std::span<const int> levels = objectLevels);

private:
    Searcher(PixelGrid grid, const SearchLimits &limits, std::shared_ptr<const EdgeMasks> masks);

    PixelGrid m_grid;
    SearchLimits m_limits;
    std::shared_ptr<const EdgeMasks> m_masks;
    std::unique_ptr<Fill> m_fill;
};

} // namespace ObjectSnap
