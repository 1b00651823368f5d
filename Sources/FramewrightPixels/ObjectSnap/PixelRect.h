#pragma once

#include <algorithm>

// A whole-pixel rectangle of a PixelGrid: origin at the top-left pixel, y downward, half-open
// (minX and minY are the first column and row inside, maxX and maxY the first ones outside).
struct PixelRect
{
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;

    constexpr int width() const { return maxX - minX; }
    constexpr int height() const { return maxY - minY; }
    constexpr bool isEmpty() const { return width() < 1 || height() < 1; }

    // A rectangle contains itself; an empty one is contained wherever its edges lie inside.
    constexpr bool contains(const PixelRect &other) const
    {
        return minX <= other.minX && minY <= other.minY && other.maxX <= maxX && other.maxY <= maxY;
    }
    constexpr bool containsPixel(int x, int y) const { return minX <= x && x < maxX && minY <= y && y < maxY; }

    // The smallest rectangle holding both.
    constexpr PixelRect united(const PixelRect &other) const
    {
        return { std::min(minX, other.minX), std::min(minY, other.minY), std::max(maxX, other.maxX),
            std::max(maxY, other.maxY) };
    }

    friend constexpr bool operator==(const PixelRect &, const PixelRect &) = default;
};
