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

bool columnIsSmooth(const PixelGrid &grid, int x, int minY, int maxY, int tolerance)
{
    const qsizetype stride = grid.bytesPerRow();
    const uchar *pixel = grid.pixel(x, minY);
    for (int y = minY + 1; y < maxY; ++y, pixel += stride) {
        if (!Colour::within(pixel, pixel + stride, tolerance))
            return false;
    }
    return true;
}

// Every pixel of the span is within the tolerance of its first pixel; an empty span is even.
bool rowIsEven(const PixelGrid &grid, int y, int minX, int maxX, int tolerance)
{
    if (minX >= maxX)
        return true;
    const uchar *first = grid.pixel(minX, y);
    const uchar *pixel = first + 4;
    for (int x = minX + 1; x < maxX; ++x, pixel += 4) {
        if (!Colour::within(pixel, first, tolerance))
            return false;
    }
    return true;
}

bool columnIsEven(const PixelGrid &grid, int x, int minY, int maxY, int tolerance)
{
    if (minY >= maxY)
        return true;
    const qsizetype stride = grid.bytesPerRow();
    const uchar *first = grid.pixel(x, minY);
    const uchar *pixel = first + stride;
    for (int y = minY + 1; y < maxY; ++y, pixel += stride) {
        if (!Colour::within(pixel, first, tolerance))
            return false;
    }
    return true;
}

// Walks lines from start by step (within [0, limit)) until gap even lines follow the last uneven one;
// answers the last uneven line met, or -1.
template<typename IsEven> int farthestContent(int start, int step, int limit, int gap, IsEven isEven)
{
    int found = -1;
    int evenLines = 0;
    for (int line = start; line >= 0 && line < limit; line += step) {
        if (isEven(line)) {
            if (++evenLines >= gap)
                break;
        } else {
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
    while (left < area.maxX && columnIsSmooth(grid, left, area.minY, area.maxY, tolerance)
        && (left == area.minX || continuesColumn(left, left - 1)))
        ++left;
    int right = area.maxX;
    while (right > left) {
        const int x = right - 1;
        if (!columnIsSmooth(grid, x, area.minY, area.maxY, tolerance)
            || (x != area.maxX - 1 && !continuesColumn(x, x + 1)))
            break;
        right = x;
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
    for (;;) {
        bool moved = false;
        const auto evenRow = [&](int y) { return rowIsEven(grid, y, area.minX, area.maxX, tolerance); };
        if (area.minY >= 1 && gapY >= 1) {
            const int found = farthestContent(area.minY - 1, -1, height, gapY, evenRow);
            if (found >= 0) {
                area.minY = found;
                moved = true;
            }
        }
        if (area.maxY < height && gapY >= 1) {
            const int found = farthestContent(area.maxY, 1, height, gapY, evenRow);
            if (found >= 0) {
                area.maxY = found + 1;
                moved = true;
            }
        }
        const auto evenColumn = [&](int x) { return columnIsEven(grid, x, area.minY, area.maxY, tolerance); };
        if (area.minX >= 1 && gapX >= 1) {
            const int found = farthestContent(area.minX - 1, -1, width, gapX, evenColumn);
            if (found >= 0) {
                area.minX = found;
                moved = true;
            }
        }
        if (area.maxX < width && gapX >= 1) {
            const int found = farthestContent(area.maxX, 1, width, gapX, evenColumn);
            if (found >= 0) {
                area.maxX = found + 1;
                moved = true;
            }
        }
        if (qint64(area.width()) * area.height() > maximumPixels)
            return std::nullopt;
        if (!moved)
            return area;
    }
}

} // namespace ObjectSnap
