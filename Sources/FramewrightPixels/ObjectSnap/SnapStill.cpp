#include "FramewrightPixels/ObjectSnap/SnapStill.h"

#include "FramewrightPixels/ObjectSnap/ObjectSnapSearcher.h"

namespace ObjectSnap {

std::shared_ptr<const SnapStill> SnapStill::make(const QImage &image, double pixelsPerPoint)
{
    std::optional<PixelGrid> grid = PixelGrid::fromImage(image);
    if (!grid)
        return nullptr;
    const SearchLimits limits = SearchLimits::forSelection(grid->width(), grid->height(), pixelsPerPoint);
    return std::shared_ptr<const SnapStill>(new SnapStill(std::move(*grid), limits));
}

SnapStill::SnapStill(PixelGrid grid, const SearchLimits &limits) : m_grid(std::move(grid)), m_limits(limits)
{
    // Every searcher of the still is kept here or lent to one search, so the first one outlives every
    // sibling made from it. Making a sibling only reads what searches never change.
    auto first = std::make_unique<Searcher>(m_grid, m_limits);
    m_model = first.get();
    m_idle.push_back(std::move(first));
}

SnapStill::~SnapStill() = default;

std::unique_ptr<Searcher> SnapStill::takeSearcher() const
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!m_idle.empty()) {
            std::unique_ptr<Searcher> searcher = std::move(m_idle.back());
            m_idle.pop_back();
            return searcher;
        }
    }
    // Every prepared searcher is busy: this search gets buffers of its own, kept for later ones.
    return std::make_unique<Searcher>(m_model->sibling());
}

void SnapStill::giveBack(std::unique_ptr<Searcher> searcher) const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_idle.push_back(std::move(searcher));
}

std::optional<PixelRect> SnapStill::object(int x, int y) const
{
    if (!m_grid.containsPixel(x, y))
        return std::nullopt;
    std::unique_ptr<Searcher> searcher = takeSearcher();
    const std::optional<PixelRect> found = searcher->object(x, y, objectLevels);
    giveBack(std::move(searcher));
    return found;
}

std::optional<PixelRect> SnapStill::trim(const PixelRect &rect, int tolerance) const
{
    return ObjectSnap::trim(rect, m_grid, tolerance);
}

} // namespace ObjectSnap
