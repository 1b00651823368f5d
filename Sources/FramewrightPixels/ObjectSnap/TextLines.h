#pragma once

#include "FramewrightPixels/ObjectSnap/PixelGrid.h"
#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include <array>
#include <optional>

namespace ObjectSnap {

class Fill;

// One connected ink component.
struct Letter
{
    PixelRect box;
    qint64 pixels = 0;
    qint64 outline = 0; // neighbour tests that met a background-like pixel or the grid's edge
};

// A heading, a line or a block of lines: the bounds of the text and its text size in pixels.
struct TextLine
{
    PixelRect box;
    int size = 0;

    friend bool operator==(const TextLine &, const TextLine &) = default;
};

// Finds a heading of large text at the pointer from the pixels alone: the background colour near the
// pointer, the ink component next to it, the check that it starts a line of text, the lines of a
// similar size above and below, and the tests of the whole block. Uses the work buffers of the search
// it serves and leaves them clean; never touches their page marks.
class TextLines
{
public:
    using Rgba = std::array<uchar, 4>;

    TextLines(const PixelGrid &grid, Fill &fill, qint64 minimumSide, qint64 maximumPixels);

    std::optional<TextLine> heading(int x, int y);

    // The steps, open for tests.
    std::optional<Rgba> background(int x, int y, qint64 radius);
    std::optional<Letter> ink(int x, int y, const Rgba &background, qint64 limit);
    int textSize(const PixelRect &rect, const Rgba &background);
    int share(const Rgba &background, const PixelRect &rect) const;
    std::optional<TextLine> line(const Letter &letter, const Rgba &background);

    // 100 × minimumSide², saturated.
    qint64 inkLimit() const { return m_inkLimit; }
    static qint64 inkLimitFor(qint64 minimumSide);

private:
    bool isInk(const uchar *pixel, const Rgba &background) const;
    bool rowHasInk(int y, int minX, int maxX, const Rgba &background) const;
    // Extends the heading box over the neighbouring lines in one direction (+1 down, -1 up).
    void extend(PixelRect &box, int size, int direction, const Rgba &background);

    const PixelGrid &m_grid;
    Fill &m_fill;
    qint64 m_minimumSide;
    qint64 m_maximumPixels;
    qint64 m_inkLimit;
};

} // namespace ObjectSnap
