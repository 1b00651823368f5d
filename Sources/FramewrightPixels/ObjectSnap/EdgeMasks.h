#pragma once

#include "FramewrightPixels/ObjectSnap/PixelGrid.h"

#include <span>
#include <vector>

namespace ObjectSnap {

// Which steps of a region flood pass its local colour test, for every pixel and direction, at up to
// four tolerance levels: the step from a pixel to its neighbour passes when the neighbour lies in the
// grid and is within the level of the pixel it is reached from and of the one or two pixels behind
// that. The test does not depend on the pointer, so it is worked out once per still instead of in
// every flood. Each pixel keeps four bits per level in one 16-bit value, so a flood reads one value
// per pixel it takes.
class EdgeMasks
{
public:
    enum Direction { left = 0, right = 1, up = 2, down = 3 };
    static constexpr int mostLevels = 4;

    // Prepares the first four distinct levels.
    EdgeMasks(const PixelGrid &grid, std::span<const int> levels);

    // The slot of a prepared level, or -1.
    int slot(int tolerance) const;

    // The four direction bits (1 << Direction) of the pixel with this index, at a level's slot.
    int steps(int slot, qsizetype index) const { return (m_bits[size_t(index)] >> (4 * slot)) & 15; }
    bool passes(int slot, Direction direction, int x, int y) const
    {
        return (steps(slot, qsizetype(y) * m_width + x) >> direction) & 1;
    }
    // Bit i: the step in this direction from pixel (64 × w + i, y) passes.
    quint64 word(int slot, Direction direction, int y, int w) const;

    qsizetype byteSize() const { return qsizetype(m_bits.size() * sizeof(quint16)); }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<int> m_levels;
    std::vector<quint16> m_bits;
};

} // namespace ObjectSnap
