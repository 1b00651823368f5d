#pragma once

#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include <QtGlobal>

#include <limits>
#include <vector>

namespace ObjectSnap {

class EdgeMasks;

// Follows the depth-first region flood (neighbours left, right, up, down; the last one pushed is
// taken next) over a region already known, to count the local-test failures it meets between two
// pixels of the region while the neighbour is not yet taken: the one part of a flood's outcome that
// depends on its order. The flood mostly runs down and up columns, pushing the pixels beside them,
// and later takes off the stack pixels whose neighbours are all taken by then. Both are done 64 rows
// at a time on the region turned into column order, with the same result as pixel by pixel.
class OrderedFlood
{
public:
    static constexpr qint64 countAll = std::numeric_limits<qint64>::max();

    // Makes room for regions of a grid of this size up front.
    void reserve(int width, int height);

    // insideRows: the region as row bitsets of wordsPerRow words; bounds: its bounds.
    void load(const quint64 *insideRows, int wordsPerRow, int height, const PixelRect &bounds, const EdgeMasks &masks,
        int slot);

    // The failures met from the seed on. Given a decisive count and the region's directed inner
    // failures, it stops as soon as the count is known to reach decisive or to stay below it; then
    // only the side of decisive the answer lies on is exact.
    qint64 count(int seedX, int seedY, qint64 decisive = countAll, qint64 innerFailures = 0);

private:
    enum Kind : int { single, downward, upward };
    // A pixel waiting on the stack, or the pixels beside a run of one column within 64 rows, pushed
    // row by row (left before right) going down or up, and taken off in the opposite order.
    struct Entry
    {
        int column;
        int row; // single: the row; runs: the word of rows
        quint64 left = 0; // runs: rows waiting in column - 1
        quint64 right = 0; // runs: rows waiting in column + 1
        Kind kind = single;
    };

    quint64 word(const std::vector<quint64> &bits, int column, int w) const
    {
        if (column < 0 || column >= m_columns || w < 0 || w >= m_columnWords)
            return 0;
        return bits[size_t(column) * size_t(m_columnWords) + size_t(w)];
    }
    quint64 open(int column, int w) const { return word(m_inside, column, w) & ~word(m_taken, column, w); }
    // Bit r: the neighbour above (r - 1) or below (r + 1) of row r is set in bits.
    quint64 aboveOf(const std::vector<quint64> &bits, int column, int w) const
    {
        return (word(bits, column, w) << 1) | (word(bits, column, w - 1) >> 63);
    }
    quint64 belowOf(const std::vector<quint64> &bits, int column, int w) const
    {
        return (word(bits, column, w) >> 1) | (word(bits, column, w + 1) << 63);
    }
    quint64 openAbove(int column, int w) const { return ((open(column, w) << 1) | (open(column, w - 1) >> 63)); }
    quint64 openBelow(int column, int w) const { return ((open(column, w) >> 1) | (open(column, w + 1) << 63)); }
    quint64 steps(int direction, int column, int w) const { return word(m_steps[direction], column, w); }
    void take(int column, int w, quint64 rows) { m_taken[size_t(column) * size_t(m_columnWords) + size_t(w)] |= rows; }

    // Counts what taking the given pixels off the stack meets when none of their neighbours is open.
    void passOver(int column, int w, quint64 rows);
    quint64 stillOpenBeside(int column, int w, quint64 rows) const;
    void visitPixel(int column, int row);
    void runDown(int column, int row);
    void runUp(int column, int row);
    // One word of a run's rows taken, with the open pixels beside them; `behind` is the step back along the
    // run, whose failures are counted here.
    void takeRunRows(int column, int w, quint64 rows, int behind, Kind kind);
    void endRun(int column, int w, int last, int beyond, int ahead);
    // Takes the next pixel off a run entry on top of the stack, passing over pixels with nothing open
    // beside them; false when the entry held only such pixels.
    bool nextFromRun(int &column, int &row);

    int m_columnX = 0; // first column, a multiple of 64
    int m_columnY = 0; // first row, a multiple of 64
    int m_columns = 0;
    int m_columnWords = 0;
    std::vector<quint64> m_inside;
    std::vector<quint64> m_taken;
    std::vector<quint64> m_steps[4];
    std::vector<Entry> m_stack;
    qint64 m_met = 0;
    qint64 m_unmet = 0;
};

} // namespace ObjectSnap
