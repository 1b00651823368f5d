#include "FramewrightPixels/ObjectSnap/ObjectSearch.h"

#include "FramewrightPixels/ObjectSnap/BitFlood.h"
#include "FramewrightPixels/ObjectSnap/ColourStatistics.h"
#include "FramewrightPixels/ObjectSnap/EdgeMasks.h"
#include "FramewrightPixels/ObjectSnap/PixelColour.h"
#include "FramewrightPixels/ObjectSnap/SnapFill.h"

#include <array>

namespace ObjectSnap {

namespace {
// The page flood stays this many pixels around its seed.
constexpr int pageReach = 64;
// Only floods below this level mark pages.
constexpr int pageLevelLimit = 3;
// Regions up to this many pixels are flooded pixel by pixel even when row masks exist.
constexpr qint64 smallRegion = 4096;
} // namespace

ObjectSearch::ObjectSearch(
    const PixelGrid &grid, Fill &fill, const EdgeMasks *masks, const SearchLimits &limits, int x, int y)
    : m_grid(grid)
    , m_fill(fill)
    , m_masks(masks)
    , m_text(grid, fill, limits.minimumSide, limits.maximumPixels)
    , m_minimumSide(limits.minimumSide)
    , m_maximumPixels(limits.maximumPixels)
    , m_rim(limits.rim)
    , m_x(x)
    , m_y(y)
{
    m_fill.reserve(Fill::capacityFor(grid.pixelCount(), m_maximumPixels, m_text.inkLimit()));
}

ObjectSearch::~ObjectSearch()
{
    // A search keeps nothing: the next one must not be steered by these marks.
    m_fill.clearPageMarks();
}

bool ObjectSearch::continuesRun(int x, int y, int dx, int dy, int tolerance) const
{
    const uchar *from = m_grid.pixel(x, y);
    const uchar *to = m_grid.pixel(x + dx, y + dy);
    if (!Colour::within(to, from, tolerance))
        return false;
    if (!m_grid.containsPixel(x - dx, y - dy))
        return true;
    if (!Colour::within(to, m_grid.pixel(x - dx, y - dy), tolerance))
        return false;
    if (!m_grid.containsPixel(x - 2 * dx, y - 2 * dy))
        return true;
    return Colour::within(to, m_grid.pixel(x - 2 * dx, y - 2 * dy), tolerance);
}

ObjectSearch::SurfaceKind ObjectSearch::kindOf(qint64 edgeRejections, qint64 driftRejections)
{
    // Mostly drift: the flood stopped because shading carried the colour away from the seed.
    return edgeRejections + driftRejections < 10 * driftRejections ? SurfaceKind::gradient : SurfaceKind::solid;
}

template<typename LocalTest>
ObjectSearch::Flood ObjectSearch::depthFirst(int seedX, int seedY, int tolerance, qint64 limit, const LocalTest &passes)
{
    const int width = m_grid.width();
    const int height = m_grid.height();
    uchar *seen = m_fill.seen();
    quint32 *visited = m_fill.visited();
    Fill::Point *stack = m_fill.stack();

    const qsizetype seedIndex = qsizetype(seedY) * width + seedX;
    const uchar *seed = m_grid.pixelAt(seedIndex);
    const qint64 drift = 3 * qint64(tolerance);
    seen[seedIndex] = 1;
    visited[0] = quint32(seedIndex);
    stack[0] = { seedX, seedY };
    qsizetype taken = 1;
    qsizetype pending = 1;
    Flood flood;
    flood.box = { seedX, seedY, seedX + 1, seedY + 1 };

    // The pixel taken next is the last one pushed; the rejection counts depend on this order.
    while (pending > 0) {
        if (taken > limit) {
            m_fill.clearSeen(taken);
            return Flood { true, {}, 0, 0, 0 };
        }
        const Fill::Point p = stack[--pending];
        flood.box = flood.box.united({ p.x, p.y, p.x + 1, p.y + 1 });
        const qsizetype index = qsizetype(p.y) * width + p.x;
        const auto visit = [&](int dx, int dy, EdgeMasks::Direction direction, qsizetype neighbour) {
            if (seen[neighbour])
                return;
            if (!passes(p.x, p.y, index, dx, dy, direction)) {
                ++flood.edgeRejections;
            } else if (Colour::maximumDifference(m_grid.pixelAt(neighbour), seed) > drift) {
                ++flood.driftRejections;
            } else {
                seen[neighbour] = 1;
                visited[taken++] = quint32(neighbour);
                stack[pending++] = { p.x + dx, p.y + dy };
            }
        };
        if (p.x > 0)
            visit(-1, 0, EdgeMasks::left, index - 1);
        if (p.x + 1 < width)
            visit(1, 0, EdgeMasks::right, index + 1);
        if (p.y > 0)
            visit(0, -1, EdgeMasks::up, index - width);
        if (p.y + 1 < height)
            visit(0, 1, EdgeMasks::down, index + width);
    }
    m_fill.clearSeen(taken);
    flood.pixels = taken;
    return flood;
}

ObjectSearch::Surface ObjectSearch::surface(int seedX, int seedY, int tolerance)
{
    const uchar mark = m_fill.page()[qsizetype(seedY) * m_grid.width() + seedX];
    if (mark != 0 && mark <= tolerance)
        return { SurfaceKind::page, {}, 0 };

    const auto finished = [](const Flood &flood) {
        return Surface { kindOf(flood.edgeRejections, flood.driftRejections), flood.box, flood.pixels };
    };
    const int slot = m_masks ? m_masks->slot(tolerance) : -1;
    if (slot < 0) {
        const auto passes = [this, tolerance](int x, int y, qsizetype, int dx, int dy, EdgeMasks::Direction) {
            return continuesRun(x, y, dx, dy, tolerance);
        };
        const Flood flood = depthFirst(seedX, seedY, tolerance, m_maximumPixels, passes);
        if (!flood.exceeded)
            return finished(flood);
        // A level of 0 could not mark anything (the mark is the level), so it leaves pages alone.
        if (tolerance >= 1 && tolerance < pageLevelLimit)
            markPage(seedX, seedY, tolerance, passes);
        return { SurfaceKind::page, {}, 0 };
    }

    const EdgeMasks &masks = *m_masks;
    const auto passes = [&masks, slot](int x, int y, qsizetype, int, int, EdgeMasks::Direction direction) {
        return masks.passes(slot, direction, x, y);
    };
    const auto page = [&] {
        if (tolerance >= 1 && tolerance < pageLevelLimit)
            markPage(seedX, seedY, tolerance, passes);
        return Surface { SurfaceKind::page, {}, 0 };
    };
    // Small regions (letters, icons, buttons) are flooded pixel by pixel; larger ones a row at a time.
    const qint64 budget = std::min<qint64>(m_maximumPixels, smallRegion);
    Flood flood = depthFirst(seedX, seedY, tolerance, budget, passes);
    if (!flood.exceeded)
        return finished(flood);
    if (budget >= m_maximumPixels)
        return page();
    BitFlood &rows = m_fill.bitFlood(m_grid.width(), m_grid.height());
    const BitFlood::Result region = rows.run(m_grid, masks, slot, seedX, seedY, tolerance, m_maximumPixels);
    if (region.exceeded)
        return page();
    // A failure inside the region counts only when the flood meets it before it takes the neighbour,
    // so at most once per pair of neighbours; when counting none or all of those gives the same kind,
    // the order does not matter. Otherwise the depth-first order is followed over the region now known.
    const SurfaceKind fewest = kindOf(region.edgeRejections, region.driftRejections);
    const SurfaceKind most = kindOf(region.edgeRejections + region.innerPairs, region.driftRejections);
    SurfaceKind kind = fewest;
    if (fewest != most) {
        // Solid once edge + drift rejections reach ten times the drift rejections.
        const qint64 decisive = 9 * region.driftRejections - region.edgeRejections;
        const qint64 met = rows.orderedInnerFailures(masks, slot, seedX, seedY, decisive, region.innerFailures);
        kind = kindOf(region.edgeRejections + met, region.driftRejections);
    }
    rows.reset();
    return { kind, region.bounds, region.pixels };
}

template<typename LocalTest> void ObjectSearch::markPage(int seedX, int seedY, int tolerance, const LocalTest &passes)
{
    const int width = m_grid.width();
    uchar *page = m_fill.page();
    std::vector<quint32> &marks = m_fill.pageMarks;
    const uchar *seed = m_grid.pixel(seedX, seedY);
    const qint64 drift = 3 * qint64(tolerance);
    const int minX = std::max(0, seedX - pageReach);
    const int maxX = std::min(width - 1, seedX + pageReach);
    const int minY = std::max(0, seedY - pageReach);
    const int maxY = std::min(m_grid.height() - 1, seedY + pageReach);

    const auto mark = [&](qsizetype index) {
        page[index] = uchar(tolerance);
        marks.push_back(quint32(index));
    };
    size_t next = marks.size();
    mark(qsizetype(seedY) * width + seedX);
    // Breadth first; every pixel enters the queue once, as it is marked.
    while (next < marks.size()) {
        const qsizetype index = marks[next++];
        const int x = int(index % width);
        const int y = int(index / width);
        const auto visit = [&](int dx, int dy, EdgeMasks::Direction direction) {
            const qsizetype neighbour = index + qsizetype(dy) * width + dx;
            if (page[neighbour] != 0 || !passes(x, y, index, dx, dy, direction)
                || Colour::maximumDifference(m_grid.pixelAt(neighbour), seed) > drift)
                return;
            mark(neighbour);
        };
        if (x > minX)
            visit(-1, 0, EdgeMasks::left);
        if (x < maxX)
            visit(1, 0, EdgeMasks::right);
        if (y > minY)
            visit(0, -1, EdgeMasks::up);
        if (y < maxY)
            visit(0, 1, EdgeMasks::down);
    }
}

PixelRect ObjectSearch::withRim(const PixelRect &bounds, int tolerance) const
{
    if (m_rim < 1)
        return bounds;
    const qint64 width = m_grid.width();
    const qint64 height = m_grid.height();
    PixelRect result = bounds;
    bool leftOpen = true, topOpen = true, rightOpen = true, bottomOpen = true;
    const std::array<qint64, 2> margins { std::max<qint64>(m_rim, 3) / 2, m_rim };
    for (const qint64 margin : margins) {
        const PixelRect outer { int(std::max<qint64>(bounds.minX - margin, 0)),
            int(std::max<qint64>(bounds.minY - margin, 0)), int(std::min<qint64>(bounds.maxX + margin, width)),
            int(std::min<qint64>(bounds.maxY + margin, height)) };
        if (outer.isEmpty())
            continue;
        const std::optional<PixelRect> content = trim(outer, m_grid, tolerance);
        if (!content)
            continue;
        // A side takes the content within the margin when plain space follows it before the margin
        // ends; content running on to the margin's edge is a neighbour, so the side waits.
        if (leftOpen && (bounds.minX - margin < 1 || content->minX > outer.minX)) {
            leftOpen = false;
            result.minX = std::min(bounds.minX, content->minX);
        }
        if (topOpen && (bounds.minY - margin < 1 || content->minY > outer.minY)) {
            topOpen = false;
            result.minY = std::min(bounds.minY, content->minY);
        }
        if (rightOpen && (bounds.maxX + margin >= width || content->maxX < outer.maxX)) {
            rightOpen = false;
            result.maxX = std::max(bounds.maxX, content->maxX);
        }
        if (bottomOpen && (bounds.maxY + margin >= height || content->maxY < outer.maxY)) {
            bottomOpen = false;
            result.maxY = std::max(bounds.maxY, content->maxY);
        }
        if (!leftOpen && !topOpen && !rightOpen && !bottomOpen)
            break;
    }
    return result;
}

bool ObjectSearch::isSmall(const PixelRect &rimBox) const
{
    const qint64 shorter = std::min(rimBox.width(), rimBox.height());
    const qint64 longer = std::max(rimBox.width(), rimBox.height());
    return shorter < m_minimumSide || longer < 2 * m_minimumSide;
}

std::optional<PixelRect> ObjectSearch::texturedArea(std::initializer_list<PixelRect> rects)
{
    const qint64 margin = m_minimumSide < 18 ? 2 : m_minimumSide / 6;
    PixelRect area { int(std::max<qint64>(0, m_x - margin)), int(std::max<qint64>(0, m_y - margin)),
        int(std::min<qint64>(m_grid.width(), m_x + margin)), int(std::min<qint64>(m_grid.height(), m_y + margin)) };
    for (const PixelRect &rect : rects)
        area = area.united(rect);
    const std::optional<PixelRect> grown
        = grow(area, m_grid, int(margin), int(margin), 2, m_grid.pixelCount() * 45 / 100);
    if (!grown || std::min(grown->width(), grown->height()) < 2 * m_minimumSide)
        return std::nullopt;
    const ColourStatistics statistics = colours(*grown, m_grid, m_fill.keys);
    if (statistics.top > 49 || statistics.distinct < 150)
        return std::nullopt;
    return grown;
}

const std::optional<TextLine> &ObjectSearch::heading()
{
    if (!m_headingAsked) {
        m_headingAsked = true;
        m_heading = m_text.heading(m_x, m_y);
    }
    return m_heading;
}

std::optional<PixelRect> ObjectSearch::headingBox()
{
    if (const std::optional<TextLine> &found = heading())
        return found->box;
    return std::nullopt;
}

bool ObjectSearch::prefers(const TextLine &heading, const Piece &piece)
{
    // A heading wins over a piece inside it, over a piece lower than about three quarters of the text
    // (a letter or part of one), and over a piece more than five times as tall (a panel under the text).
    const qint64 pieceHeight = piece.rimBox.height();
    return heading.box.contains(piece.box) || 3 * qint64(heading.size) >= 4 * pieceHeight
        || 5 * qint64(heading.size) < pieceHeight;
}

std::optional<PixelRect> ObjectSearch::take(const Piece &piece, const PixelRect &lastBounds)
{
    if (const std::optional<TextLine> &found = heading(); found && prefers(*found, piece))
        return found->box;
    const double area = double(piece.box.width()) * double(piece.box.height());
    if (piece.tolerance <= 2 && double(piece.pixels) / area >= 0.8)
        return piece.rimBox;
    if (const std::optional<PixelRect> textured = texturedArea({ piece.rimBox, lastBounds }))
        return textured;
    return piece.rimBox;
}

std::optional<PixelRect> ObjectSearch::run(std::span<const int> levels)
{
    if (!m_grid.containsPixel(m_x, m_y))
        return std::nullopt;

    std::optional<PixelRect> lastBounds;
    std::optional<PixelRect> smallBox;
    for (const int level : levels) {
        const Surface found = surface(m_x, m_y, level);
        if (found.kind == SurfaceKind::page)
            return headingBox();
        lastBounds = found.box;
        if (found.kind == SurfaceKind::gradient)
            continue;
        const PixelRect rimBox = withRim(found.box, level);
        if (isSmall(rimBox)) {
            if (!smallBox)
                smallBox = rimBox;
            continue;
        }
        return take({ rimBox, found.box, level, found.pixels }, found.box);
    }

    if (!smallBox) {
        if (const std::optional<PixelRect> box = headingBox())
            return box;
        return lastBounds ? texturedArea({ *lastBounds }) : texturedArea({});
    }

    // The region under the pointer is too small to be an object (an icon, a letter): look just
    // outside it for a larger object that holds it.
    const PixelRect small = *smallBox;
    const int cx = int((qint64(small.minX) + small.maxX) / 2);
    const int cy = int((qint64(small.minY) + small.maxY) / 2);
    const std::array<qint64, 2> offsets { m_rim < 6 ? 2 : m_rim / 2, std::max<qint64>(m_rim, 4) };
    for (const qint64 offset : offsets) {
        const std::array<std::array<qint64, 2>, 4> candidates { { { small.minX - offset, cy },
            { small.maxX - 1 + offset, cy }, { cx, small.minY - offset }, { cx, small.maxY - 1 + offset } } };
        int probes = 0;
        int pageHits = 0;
        for (const auto &[px, py] : candidates) {
            if (px < 0 || py < 0 || px >= m_grid.width() || py >= m_grid.height())
                continue;
            ++probes;
            for (const int level : levels) {
                const Surface found = surface(int(px), int(py), level);
                if (found.kind == SurfaceKind::gradient)
                    continue;
                if (found.kind == SurfaceKind::page) {
                    ++pageHits;
                    break;
                }
                const PixelRect rimBox = withRim(found.box, level);
                if (isSmall(rimBox))
                    continue;
                if (!rimBox.contains(small))
                    break;
                return take({ rimBox, found.box, level, found.pixels }, *lastBounds);
            }
        }
        if (probes == 0 || pageHits == probes)
            return headingBox();
    }
    if (const std::optional<PixelRect> box = headingBox())
        return box;
    return texturedArea({ small, *lastBounds });
}

} // namespace ObjectSnap
