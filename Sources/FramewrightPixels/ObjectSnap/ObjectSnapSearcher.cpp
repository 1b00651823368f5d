/*
 * Prepares masks and work buffers once for a still, then answers each query with a short-lived
 * search that borrows them. Siblings share the masks through a shared pointer, while each searcher
 * owns its buffers.
 */
#include "FramewrightPixels/ObjectSnap/ObjectSnapSearcher.h"

#include "FramewrightPixels/ObjectSnap/BitFlood.h"
#include "FramewrightPixels/ObjectSnap/EdgeMasks.h"
#include "FramewrightPixels/ObjectSnap/ObjectSearch.h"
#include "FramewrightPixels/ObjectSnap/SnapFill.h"

namespace ObjectSnap {

Searcher::Searcher(PixelGrid grid, const SearchLimits &limits, std::span<const int> preparedLevels)
    : Searcher(grid, limits, std::make_shared<const EdgeMasks>(grid, preparedLevels))
{ }

// The fill is sized from m_grid because grid has been moved from by then; this relies on m_grid
// being declared before m_fill.
Searcher::Searcher(PixelGrid grid, const SearchLimits &limits, std::shared_ptr<const EdgeMasks> masks)
    : m_grid(std::move(grid))
    , m_limits(limits)
    , m_masks(std::move(masks))
    , m_fill(std::make_unique<Fill>(m_grid.pixelCount(),
          Fill::capacityFor(m_grid.pixelCount(), limits.maximumPixels, TextLines::inkLimitFor(limits.minimumSide))))
{
    // Everything a search may need is made now, once per still, so that no search pays for it.
    m_fill->bitFlood(m_grid.width(), m_grid.height());
    m_fill->touchMarks();
}

Searcher Searcher::sibling() const
{
    return Searcher(m_grid, m_limits, m_masks);
}

// Defaulted here, where Fill is complete, as its unique_ptr requires. A moved-from searcher holds
// no fill, so it must not search.
Searcher::~Searcher() = default;
Searcher::Searcher(Searcher &&) noexcept = default;
Searcher &Searcher::operator=(Searcher &&) noexcept = default;

std::optional<PixelRect> Searcher::object(int x, int y, std::span<const int> levels)
{
    ObjectSearch search(m_grid, *m_fill, m_masks.get(), m_limits, x, y);
    return search.run(levels);
}

} // namespace ObjectSnap
