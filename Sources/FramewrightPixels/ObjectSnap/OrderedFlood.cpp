#include "FramewrightPixels/ObjectSnap/OrderedFlood.h"

#include "FramewrightPixels/ObjectSnap/EdgeMasks.h"
#include "FramewrightPixels/ObjectSnap/WordBits.h"

#include <algorithm>
#include <bit>

namespace ObjectSnap {

namespace {
int bitCount(quint64 bits)
{
    return WordBits::count(bits);
}
} // namespace

void OrderedFlood::reserve(int width, int height)
{
    // Columns from a multiple of 64 to the grid's right edge, rows in whole words from a multiple of 64.
    const size_t size = size_t(width + 63) * size_t((height + 63) / 64 + 1);
    m_inside.assign(size, 0);
    m_taken.assign(size, 0);
    for (auto &steps : m_steps)
        steps.assign(size, 0);
}

void OrderedFlood::load(
    const quint64 *insideRows, int wordsPerRow, int height, const PixelRect &bounds, const EdgeMasks &masks, int slot)
{
    m_columnX = bounds.minX & ~63;
    m_columnY = bounds.minY & ~63;
    m_columns = bounds.maxX - m_columnX;
    m_columnWords = (bounds.maxY - m_columnY + 63) / 64;
    const size_t size = size_t(m_columns) * size_t(m_columnWords);
    if (m_inside.size() < size) {
        m_inside.resize(size);
        m_taken.resize(size);
        for (auto &steps : m_steps)
            steps.resize(size);
    }

    const int blockColumns = (m_columns + 63) / 64;
    quint64 block[64];
    const auto store = [&](std::vector<quint64> &target, int blockColumn, int blockRow) {
        const int columns = std::min(64, m_columns - blockColumn * 64);
        for (int j = 0; j < columns; ++j)
            target[size_t(blockColumn * 64 + j) * size_t(m_columnWords) + size_t(blockRow)] = block[j];
    };
    for (int blockRow = 0; blockRow < m_columnWords; ++blockRow) {
        const int firstRow = m_columnY + blockRow * 64;
        for (int blockColumn = 0; blockColumn < blockColumns; ++blockColumn) {
            const int w = m_columnX / 64 + blockColumn;
            quint64 any = 0;
            for (int i = 0; i < 64; ++i) {
                const int y = firstRow + i;
                block[i] = y < height ? insideRows[size_t(y) * size_t(wordsPerRow) + size_t(w)] : 0;
                any |= block[i];
            }
            WordBits::transpose(block);
            store(m_inside, blockColumn, blockRow);
            if (!any)
                continue; // steps are read only for pixels of the region
            for (int direction = 0; direction < 4; ++direction) {
                for (int i = 0; i < 64; ++i) {
                    const int y = firstRow + i;
                    block[i] = y < height ? masks.word(slot, EdgeMasks::Direction(direction), y, w) : 0;
                }
                WordBits::transpose(block);
                store(m_steps[direction], blockColumn, blockRow);
            }
        }
    }
}

void OrderedFlood::passOver(int column, int w, quint64 rows)
{
    if (!rows)
        return;
    m_unmet -= bitCount(rows & word(m_inside, column - 1, w) & ~steps(EdgeMasks::left, column, w));
    m_unmet -= bitCount(rows & word(m_inside, column + 1, w) & ~steps(EdgeMasks::right, column, w));
    m_unmet -= bitCount(rows & aboveOf(m_inside, column, w) & ~steps(EdgeMasks::up, column, w));
    m_unmet -= bitCount(rows & belowOf(m_inside, column, w) & ~steps(EdgeMasks::down, column, w));
}

quint64 OrderedFlood::stillOpenBeside(int column, int w, quint64 rows) const
{
    if (!rows)
        return 0;
    return rows & (open(column - 1, w) | open(column + 1, w) | openAbove(column, w) | openBelow(column, w));
}

void OrderedFlood::visitPixel(int column, int row)
{
    const int w = row >> 6;
    const quint64 bit = quint64(1) << (row & 63);
    // A neighbour outside the region was counted already; a step that passes to one inside it takes
    // it, since every pixel of the region lies within the drift of the seed.
    const auto visit = [&](int nextColumn, int nextRow, EdgeMasks::Direction direction) {
        if (nextColumn < 0 || nextColumn >= m_columns || nextRow < 0 || nextRow >= m_columnWords * 64)
            return false;
        const int nextWord = nextRow >> 6;
        const quint64 nextBit = quint64(1) << (nextRow & 63);
        if (!(word(m_inside, nextColumn, nextWord) & nextBit))
            return false;
        const bool passes = steps(direction, column, w) & bit;
        if (!passes)
            --m_unmet;
        if (word(m_taken, nextColumn, nextWord) & nextBit)
            return false;
        if (!passes) {
            ++m_met;
            return false;
        }
        take(nextColumn, nextWord, nextBit);
        m_stack.push_back({ nextColumn, nextRow });
        return true;
    };
    visit(column - 1, row, EdgeMasks::left);
    visit(column + 1, row, EdgeMasks::right);
    const bool pushedUp = visit(column, row - 1, EdgeMasks::up);
    const bool pushedDown = visit(column, row + 1, EdgeMasks::down);
    // The pixel pushed last is taken next: below, or else above, starts a run along the column.
    if (pushedDown) {
        m_stack.pop_back();
        runDown(column, row + 1);
    } else if (pushedUp) {
        m_stack.pop_back();
        runUp(column, row - 1);
    }
}

void OrderedFlood::runDown(int column, int row)
{
    for (;;) {
        const int w = row >> 6;
        const int first = row & 63;
        // Bit i: the pixel below row i is open and the step down passes, so the run goes on.
        const quint64 goesOn = openBelow(column, w) & steps(EdgeMasks::down, column, w);
        const quint64 stops = ~goesOn >> first;
        const int last = stops ? first + std::countr_zero(stops) : 63;
        const quint64 rows = (last == 63 ? ~quint64(0) : (quint64(1) << (last + 1)) - 1) & (~quint64(0) << first);
        // Above is the run's previous pixel.
        takeRunRows(column, w, rows, EdgeMasks::up, Kind::downward);
        if (stops) {
            endRun(column, w, last, w * 64 + last + 1, EdgeMasks::down);
            return;
        }
        row = (w + 1) * 64;
    }
}

void OrderedFlood::runUp(int column, int row)
{
    for (;;) {
        const int w = row >> 6;
        const int first = row & 63;
        const quint64 goesOn = openAbove(column, w) & steps(EdgeMasks::up, column, w);
        const quint64 stops = ~goesOn << (63 - first); // bit 63: row first, bit 62: the row above it...
        const int last = stops ? first - std::countl_zero(stops) : 0;
        const quint64 rows = (first == 63 ? ~quint64(0) : (quint64(1) << (first + 1)) - 1) & (~quint64(0) << last);
        takeRunRows(column, w, rows, EdgeMasks::down, Kind::upward);
        if (stops) {
            endRun(column, w, last, w * 64 + last - 1, EdgeMasks::up);
            return;
        }
        row = w * 64 - 1;
    }
}

void OrderedFlood::takeRunRows(int column, int w, quint64 rows, int behind, Kind kind)
{
    // Left and right of every row, in row order; the pixels beside wait on the stack in the run's order.
    quint64 pushed[2] = { 0, 0 };
    const int sides[2] = { column - 1, column + 1 };
    const EdgeMasks::Direction directions[2] = { EdgeMasks::left, EdgeMasks::right };
    for (int s = 0; s < 2; ++s) {
        if (sides[s] < 0 || sides[s] >= m_columns)
            continue;
        const quint64 passes = steps(directions[s], column, w);
        const quint64 reachable = open(sides[s], w) & rows;
        pushed[s] = reachable & passes;
        m_met += bitCount(reachable & ~passes);
        m_unmet -= bitCount(word(m_inside, sides[s], w) & rows & ~passes);
        take(sides[s], w, pushed[s]);
    }
    m_unmet -= bitCount(rows & ~steps(behind, column, w));
    take(column, w, rows);
    if (pushed[0] | pushed[1])
        m_stack.push_back({ column, w, pushed[0], pushed[1], kind });
}

void OrderedFlood::endRun(int column, int w, int last, int beyond, int ahead)
{
    // The run's last pixel: the step beyond it fails or leads nowhere open.
    if (beyond < 0 || beyond >= m_columnWords * 64 || !((word(m_inside, column, beyond >> 6) >> (beyond & 63)) & 1))
        return;
    const bool passes = (steps(ahead, column, w) >> last) & 1;
    if (!passes) {
        --m_unmet;
        if (!((word(m_taken, column, beyond >> 6) >> (beyond & 63)) & 1))
            ++m_met;
    }
}

bool OrderedFlood::nextFromRun(int &column, int &row)
{
    Entry &entry = m_stack.back();
    const int w = entry.row;
    const int leftColumn = entry.column - 1;
    const int rightColumn = entry.column + 1;
    const quint64 waiting = stillOpenBeside(leftColumn, w, entry.left) | stillOpenBeside(rightColumn, w, entry.right);
    if (!waiting) {
        passOver(leftColumn, w, entry.left);
        passOver(rightColumn, w, entry.right);
        m_stack.pop_back();
        return false;
    }
    // Pixels come off a downward run from its last row up, an upward one from its top row down; in
    // each row the right one first. Those before the first with an open neighbour change nothing.
    const bool downward = entry.kind == Kind::downward;
    const int next = downward ? 63 - std::countl_zero(waiting) : std::countr_zero(waiting);
    const quint64 before = downward ? (next == 63 ? 0 : ~quint64(0) << (next + 1)) : (quint64(1) << next) - 1;
    passOver(leftColumn, w, entry.left & before);
    passOver(rightColumn, w, entry.right & before);
    entry.left &= ~before;
    entry.right &= ~before;
    const quint64 bit = quint64(1) << next;
    if (stillOpenBeside(rightColumn, w, entry.right & bit)) {
        entry.right &= ~bit;
        column = rightColumn;
    } else {
        passOver(rightColumn, w, entry.right & bit);
        entry.right &= ~bit;
        entry.left &= ~bit;
        column = leftColumn;
    }
    row = w * 64 + next;
    if (!entry.left && !entry.right)
        m_stack.pop_back();
    return true;
}

qint64 OrderedFlood::count(int seedX, int seedY, qint64 decisive, qint64 innerFailures)
{
    std::fill_n(m_taken.begin(), qsizetype(size_t(m_columns) * size_t(m_columnWords)), 0);
    m_stack.clear();
    m_met = 0;
    m_unmet = innerFailures; // directed failures whose pixel is not taken off the stack yet
    const bool decides = decisive != countAll;

    const int seedColumn = seedX - m_columnX;
    const int seedRow = seedY - m_columnY;
    take(seedColumn, seedRow >> 6, quint64(1) << (seedRow & 63));
    m_stack.push_back({ seedColumn, seedRow });
    while (!m_stack.empty()) {
        if (decides && (m_met >= decisive || m_met + m_unmet < decisive))
            break;
        int column = 0, row = 0;
        if (m_stack.back().kind == single) {
            column = m_stack.back().column;
            row = m_stack.back().row;
            m_stack.pop_back();
        } else if (!nextFromRun(column, row)) {
            continue;
        }
        visitPixel(column, row);
    }
    return m_met;
}

} // namespace ObjectSnap
