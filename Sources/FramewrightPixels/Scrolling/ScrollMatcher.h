#pragma once

#include "FramewrightPixels/Scrolling/ScrollCancellation.h"
#include "FramewrightPixels/Scrolling/ScrollSignature.h"

#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// How the content moved between two frames. Row r of the new frame shows what row r + shift of the
// previous frame showed: a positive shift means the content moved up (the page was scrolled down).
struct ScrollMove
{
    qint64 shift = 0;
    qint64 top = 0; // rows of the fixed band at the top of the new frame
    qint64 bottom = 0; // rows of the fixed band at the bottom
    // One entry per 64-row band and column, b × columns + k: whether changed cells there matched at shift.
    std::vector<bool> area;
};

// The answer of one frame comparison: the content moved, or nothing worth adding happened.
class ScrollAlignment
{
public:
    static ScrollAlignment unchanged() { return ScrollAlignment(); }
    static ScrollAlignment moved(ScrollMove move) { return ScrollAlignment(std::move(move)); }

    bool isUnchanged() const { return !m_move.has_value(); }
    bool isMoved() const { return m_move.has_value(); }
    const ScrollMove &move() const { return *m_move; } // only when isMoved()

private:
    ScrollAlignment() = default;
    explicit ScrollAlignment(ScrollMove move) : m_move(std::move(move)) { }

    std::optional<ScrollMove> m_move;
};

// Finds how far the page moved between two frames of a scrolling capture, from their signatures.
// It holds only its settings, so one value can be used from any thread.
class ScrollMatcher
{
public:
    ScrollMatcher(qint64 minimumOverlapRows, qint64 maximumOutputPixels)
        : m_minimumOverlapRows(minimumOverlapRows), m_maximumOutputPixels(maximumOutputPixels)
    { }

    // Rows two frames must share at least; also the room left between fixed bands.
    qint64 minimumOverlapRows() const { return m_minimumOverlapRows; }
    // Largest pixel count of a stitched image (read by the stitching session, not by align).
    qint64 maximumOutputPixels() const { return m_maximumOutputPixels; }

    // Compares the last frame that moved with a new one; `last` is the move found for that frame,
    // absent until the first move of a capture. Throws ScrollMatcherException (noReliableOverlap,
    // ambiguousOverlap) and ScrollCancelled.
    ScrollAlignment align(const ScrollSignature &previous, const ScrollSignature &next,
        const std::optional<ScrollMove> &last, const ScrollCancellation &cancellation = {}) const;

    // Heights (top, bottom) of the bands of the new frame that stood still while the content moved by
    // `shift`. Throws ScrollMatcherException(noReliableOverlap) when they leave too little room.
    std::pair<qint64, qint64> fixedBands(
        const ScrollSignature &previous, const ScrollSignature &next, qint64 shift) const;

private:
    qint64 m_minimumOverlapRows;
    qint64 m_maximumOutputPixels;
};
