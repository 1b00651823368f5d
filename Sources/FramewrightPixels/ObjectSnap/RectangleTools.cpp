#include "FramewrightPixels/ObjectSnap/ColumnScan.h"
#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"
#include "FramewrightPixels/ObjectSnap/PixelColour.h"

namespace ObjectSnap {

namespace {

PixelRect clampedToGrid(const PixelRect &rect, const PixelGrid &grid)
{
    return { std::max(rect.minX, 0), std::max(rect.minY, 0), std::min(rect.maxX, grid.width()),
        std::min(rect.maxY, grid.height()) };
}

// Every two horizontally adjacent pixels of row y between minX and maxX - 1 are within the tolerance.
bool rowIsSmooth(const PixelGrid &grid, int y, int minX, int maxX, int tolerance)
{
    const uchar *pixel = grid.pixel(minX, y);
    for (int x = minX + 1; x < maxX; ++x, pixel += 4) {
        if (!Colour::within(pixel, pixel + 4, tolerance))
            return false;
    }
    return true;
}

// Every pixel of the span is within the tolerance of its first pixel; an empty span is even.
bool rowIsEven(const PixelGrid &grid, int y, int minX, int maxX, int tolerance)
{
    if (minX >= maxX)
        return true;
    if (tolerance < 0)
        return false; // not even the first pixel is within it of itself
    const uchar *first = grid.pixel(minX, y);
    const uchar *pixel = first + 4;
    for (int x = minX + 1; x < maxX; ++x, pixel += 4) {
        if (!Colour::within(pixel, first, tolerance))
            return false;
    }
    return true;
}

// The evenness of columns over fixed rows for a walk in one direction, worked out 16 columns at a time.
class EvenColumns
{
public:
    EvenColumns(const PixelGrid &grid, int minY, int maxY, int tolerance, int step)
        : m_grid(grid), m_minY(minY), m_maxY(maxY), m_tolerance(tolerance), m_step(step)
    { }

    bool operator()(int x)
    {
        if (m_minY >= m_maxY)
            return true;
        if (x < m_first || x >= m_first + m_count) {
            m_first = m_step > 0 ? x : std::max(0, x - 15);
            m_count = m_step > 0 ? std::min(16, m_grid.width() - x) : x - m_first + 1;
            m_bits = ColumnScan::even(m_grid, m_first, m_count, m_minY, m_maxY, m_tolerance);
        }
        return (m_bits >> (x - m_first)) & 1;
    }

private:
    const PixelGrid &m_grid;
    int m_minY, m_maxY, m_tolerance, m_step;
    int m_first = 0;
    int m_count = 0;
    quint32 m_bits = 0;
};

// Walks lines from start by step (within [0, limit)) until gap even lines follow the last uneven one;
// answers the last uneven line met, or -1.
// Walks lines from start by step (within [0, limit)) until gap even lines follow the last uneven one;
// answers the last uneven line met, or -1. Stops early, answering tooLargeLine, as soon as an uneven
// line makes the rectangle too large: edges only move outwards, so it could not shrink again.
constexpr int tooLargeLine = -2;

template<typename IsEven, typename TooLarge>
int farthestContent(int start, int step, int limit, int gap, IsEven isEven, TooLarge tooLarge)
{
    int found = -1;
    int evenLines = 0;
    for (int line = start; line >= 0 && line < limit; line += step) {
        if (isEven(line)) {
            if (++evenLines >= gap)
                break;
        } else {
            if (tooLarge(line))
                return tooLargeLine;
            found = line;
            evenLines = 0;
        }
    }
    return found;
}

} // namespace

std::optional<PixelRect> trim(const PixelRect &rect, const PixelGrid &grid, int tolerance)
{
    const PixelRect area = clampedToGrid(rect, grid);
    if (area.isEmpty())
        return std::nullopt;

    const auto continuesRow = [&](int y, int previous) {
        return Colour::within(grid.pixel(area.minX, y), grid.pixel(area.minX, previous), tolerance);
    };
    const auto continuesColumn = [&](int x, int previous) {
        return Colour::within(grid.pixel(x, area.minY), grid.pixel(previous, area.minY), tolerance);
    };

    int top = area.minY;
    while (top < area.maxY && rowIsSmooth(grid, top, area.minX, area.maxX, tolerance)
        && (top == area.minY || continuesRow(top, top - 1)))
        ++top;
    int bottom = area.maxY;
    while (bottom > top) {
        const int y = bottom - 1;
        if (!rowIsSmooth(grid, y, area.minX, area.maxX, tolerance) || (y != area.maxY - 1 && !continuesRow(y, y + 1)))
            break;
        bottom = y;
    }
    // Columns are judged over the whole clamped height, rows already cut away included.
    int left = area.minX;
    for (bool going = true; going && left < area.maxX;) {
        const int count = std::min(16, area.maxX - left);
        const quint32 smooth = ColumnScan::smooth(grid, left, count, area.minY, area.maxY, tolerance, false);
        for (int i = 0; i < count; ++i) {
            if (!((smooth >> i) & 1) || (left != area.minX && !continuesColumn(left, left - 1))) {
                going = false;
                break;
            }
            ++left;
        }
    }
    int right = area.maxX;
    for (bool going = true; going && right > left;) {
        const int count = std::min(16, right - left);
        const quint32 smooth = ColumnScan::smooth(grid, right - count, count, area.minY, area.maxY, tolerance, true);
        for (int i = count - 1; i >= 0; --i) {
            const int x = right - 1;
            if (!((smooth >> i) & 1) || (x != area.maxX - 1 && !continuesColumn(x, x + 1))) {
                going = false;
                break;
            }
            right = x;
        }
    }
    if (right - left < 1 || bottom - top < 1)
        return std::nullopt;
    return PixelRect { left, top, right, bottom };
}

std::optional<PixelRect> grow(
    const PixelRect &rect, const PixelGrid &grid, int gapX, int gapY, int tolerance, qint64 maximumPixels)
{
    PixelRect area = clampedToGrid(rect, grid);
    // An empty rectangle may grow, but one that clamping turned inside out lay outside the grid: its
    // edges would name rows and columns that do not exist.
    if (area.minX > area.maxX || area.minY > area.maxY)
        return std::nullopt;

    const int width = grid.width();
    const int height = grid.height();
    const auto tooLarge = [maximumPixels](qint64 columns, qint64 rows) { return columns * rows > maximumPixels; };
    for (;;) {
        bool moved = false;
        const auto evenRow = [&](int y) { return rowIsEven(grid, y, area.minX, area.maxX, tolerance); };
        const auto rowsTooLarge
            = [&](int y) { return tooLarge(area.width(), std::max(area.maxY, y + 1) - std::min(area.minY, y)); };
        if (area.minY >= 1 && gapY >= 1) {
            const int found = farthestContent(area.minY - 1, -1, height, gapY, evenRow, rowsTooLarge);
            if (found == tooLargeLine)
                return std::nullopt;
            if (found >= 0) {
                area.minY = found;
                moved = true;
            }
        }
        if (area.maxY < height && gapY >= 1) {
            const int found = farthestContent(area.maxY, 1, height, gapY, evenRow, rowsTooLarge);
            if (found == tooLargeLine)
                return std::nullopt;
            if (found >= 0) {
                area.maxY = found + 1;
                moved = true;
            }
        }
        const auto columnsTooLarge
            = [&](int x) { return tooLarge(std::max(area.maxX, x + 1) - std::min(area.minX, x), area.height()); };
        if (area.minX >= 1 && gapX >= 1) {
            const int found = farthestContent(area.minX - 1, -1, width, gapX,
                EvenColumns(grid, area.minY, area.maxY, tolerance, -1), columnsTooLarge);
            if (found == tooLargeLine)
                return std::nullopt;
            if (found >= 0) {
                area.minX = found;
                moved = true;
            }
        }
        if (area.maxX < width && gapX >= 1) {
            const int found = farthestContent(
                area.maxX, 1, width, gapX, EvenColumns(grid, area.minY, area.maxY, tolerance, 1), columnsTooLarge);
            if (found == tooLargeLine)
                return std::nullopt;
            if (found >= 0) {
                area.maxX = found + 1;
                moved = true;
            }
        }
        if (tooLarge(area.width(), area.height()))
            return std::nullopt;
        if (!moved)
            return area;
    }
}

} // namespace ObjectSnap
