#pragma once

#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"

#include <QImage>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ObjectSnap {

class Searcher;

// One display still made ready for object snapping, built once off the main thread and then shared,
// unchanged, by every search over it: the pixel grid, the search limits and the prepared searchers.
// Any thread may search or trim at any time; searches that run side by side (a click beside a
// hover) each take a searcher of their own, and a second one is made only when it is first needed.
class SnapStill
{
public:
    // The still of the image at the given grid pixels per view point, or nothing when the image has no
    // pixels a grid can be made of.
    static std::shared_ptr<const SnapStill> make(const QImage &image, double pixelsPerPoint);

    ~SnapStill();
    SnapStill(const SnapStill &) = delete;
    SnapStill &operator=(const SnapStill &) = delete;

    const PixelGrid &grid() const { return m_grid; }
    const SearchLimits &limits() const { return m_limits; }

    // The object under pixel (x, y) at the selection's tolerance levels, or nothing.
    std::optional<PixelRect> object(int x, int y) const;
    // The part of the rectangle that holds content, or nothing.
    std::optional<PixelRect> trim(const PixelRect &rect, int tolerance) const;

private:
    SnapStill(PixelGrid grid, const SearchLimits &limits);

    std::unique_ptr<Searcher> takeSearcher() const;
    void giveBack(std::unique_ptr<Searcher> searcher) const;

    PixelGrid m_grid;
    SearchLimits m_limits;
    const Searcher *m_model = nullptr; // the first searcher, which the others are made from
    mutable std::mutex m_lock;
    mutable std::vector<std::unique_ptr<Searcher>> m_idle;
};

} // namespace ObjectSnap
