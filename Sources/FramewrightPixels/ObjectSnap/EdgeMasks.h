#pragma once

#include "FramewrightPixels/ObjectSnap/PixelGrid.h"

#include <span>
#include <vector>

namespace ObjectSnap {

// Which steps of a region flood pass its local colour test, for every pixel and direction, at up to
// four tolerance levels: the step from a pixel to its neighbour passes when the neighbour lies in the
// grid and is within the level of the pixel it is reached from and of the one or two pixels behind
// that. The test does not depend on the pointer, so it is worked out once per still instead of in
// every flood. Each level keeps one bit per pixel and direction, 64 pixels of a row to a word, with the
// four directions of the same pixels side by side: a flood that takes a pixel reads one cache line,
// and one that spreads along a row reads the words as they are.
class EdgeMasks
{
public:
    enum Direction { left = 0, right = 1, up = 2, down = 3 };
    static constexpr int mostLevels = 4;

    // Prepares the first four distinct levels.
    EdgeMasks(const PixelGrid &grid, std::span<const int> levels);

    // The slot of a prepared level, or -1.
    int slot(int tolerance) const;

    int wordsPerRow() const { return m_wordsPerRow; }
    // The words of pixels 64 × w to 64 × w + 63 of row y, one per direction in Direction order.
    const quint64 *words(int slot, int y, int w) const
    {
        return m_masks[size_t(slot)].data() + (qsizetype(y) * m_wordsPerRow + w) * 4;
    }
    // Bit i: the step in this direction from pixel (64 × w + i, y) passes.
    quint64 word(int slot, Direction direction, int y, int w) const { return words(slot, y, w)[direction]; }
    bool passes(int slot, Direction direction, int x, int y) const
    {
        return (word(slot, direction, y, x >> 6) >> (x & 63)) & 1;
    }

    // Bit i: pixel 64 × w + i of row y has exactly the colour of the pixel to its left (never for the
    // first pixel of a word). A word holds runs of one colour, each starting at a clear bit.
    quint64 sameAsLeft(int y, int w) const { return m_sameAsLeft[size_t(y) * size_t(m_wordsPerRow) + size_t(w)]; }
    // The four bytes of the first pixel of the word, kept apart from the grid so that a word of one
    // colour is judged without reading its pixels.
    const uchar *firstPixel(int y, int w) const
    {
        return m_firstPixels.data() + (size_t(y) * size_t(m_wordsPerRow) + size_t(w)) * 4;
    }

private:
    int m_width = 0;
    int m_height = 0;
    int m_wordsPerRow = 0;
    std::vector<int> m_levels;
    std::vector<std::vector<quint64>> m_masks; // per level: rows × words per row × 4 directions
    std::vector<quint64> m_sameAsLeft; // per row and word
    std::vector<uchar> m_firstPixels; // per row and word, four bytes
};

} // namespace ObjectSnap
