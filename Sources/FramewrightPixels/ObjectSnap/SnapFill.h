#pragma once

#include "FramewrightPixels/ObjectSnap/FloodPoint.h"
#include "FramewrightPixels/ObjectSnap/KeyTable.h"
#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <vector>

namespace ObjectSnap {

class BitFlood;

// The work buffers of object searches over one grid, shared by the region floods and by the ink
// floods of the heading search. Every flood clears again exactly the `seen` bytes it set, and a search
// removes its page marks before it returns, so the buffers are clean between searches and can be
// kept for the next one instead of being allocated per search.
class Fill
{
public:
    using Point = FloodPoint;

    // count: the grid's pixels; capacity: entries of each flood list (a flood with limit L holds at
    // most L + 4 pixels, and never more pixels than the grid has).
    Fill(qsizetype count, qsizetype capacity);
    ~Fill();
    Fill(const Fill &) = delete;
    Fill &operator=(const Fill &) = delete;

    // Writes the pixel marks once, so that the first searches over a still do not pay for fresh pages.
    void touchMarks();

    // Makes the lists hold at least capacity entries (no more than count + 5 are ever needed).
    void reserve(qsizetype capacity);

    // The flood list capacity a search with these limits needs on a grid of count pixels.
    static qsizetype capacityFor(qsizetype count, qint64 floodLimit, qint64 inkLimit);

    uchar *seen() { return m_seen.get(); }
    uchar *page() { return m_page.get(); }
    quint32 *visited() { return m_visited.get(); }
    Point *stack() { return m_stack.get(); }

    // Clears `seen` for the first n pixels of `visited`.
    void clearSeen(qsizetype n)
    {
        const quint32 *list = m_visited.get();
        uchar *marks = m_seen.get();
        for (qsizetype i = 0; i < n; ++i)
            marks[list[i]] = 0;
    }

    // Every page-marked pixel of the search in progress, in marking order; the page flood also uses
    // it as its queue.
    std::vector<quint32> pageMarks;
    void clearPageMarks();

    KeyTable keys;
    std::vector<int> rowInk; // ink pixels per row, for text sizes
    std::vector<PixelRect> glyphs; // components met along a line's middle row
    std::vector<PixelRect> pieces; // components met below or above a heading

    // The row-bitset flood of large regions, made on first use.
    BitFlood &bitFlood(int width, int height);

private:
    struct FreeDeleter
    {
        void operator()(uchar *bytes) const { std::free(bytes); }
    };
    static std::unique_ptr<uchar[], FreeDeleter> zeroBytes(qsizetype count);

    qsizetype m_count = 0;
    qsizetype m_capacity = 0;
    std::unique_ptr<uchar[], FreeDeleter> m_seen;
    std::unique_ptr<uchar[], FreeDeleter> m_page;
    std::unique_ptr<quint32[]> m_visited;
    std::unique_ptr<Point[]> m_stack;
    std::unique_ptr<BitFlood> m_bitFlood;
};

} // namespace ObjectSnap
