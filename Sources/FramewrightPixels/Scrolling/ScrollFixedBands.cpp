// The fixed bands of ScrollMatcher: rows at the top and bottom of a frame that stood still while the
// content moved (headers, toolbars, footers, panels floating over part of the width).

#include "FramewrightPixels/Scrolling/ScrollMatcher.h"

#include "FramewrightPixels/Scrolling/ScrollMatchRules.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include <algorithm>

namespace {

constexpr qint64 panelRunMinimum = 16;

class BandFinder
{
public:
    BandFinder(const ScrollSignature &previous, const ScrollSignature &next, qint64 shift)
        : p(previous), n(next), h(next.height()), columns(next.columns()), shift(shift)
    { }

    // Rows from the edge that stand still: detailed rows mostly equal in place and plain rows equal in
    // place, as long as the band stays within two fifths of the frame; past that, only up to the last
    // detailed row.
    template<typename RowAt> qint64 scan(RowAt rowAt) const
    {
        const qint64 limit = (2 * h) / 5;
        qint64 band = 0;
        qint64 stop = h;
        for (qint64 i = 0; i < h; ++i) {
            const qint64 r = rowAt(i);
            qint64 detailedCells = 0;
            qint64 same = 0;
            qint64 changed = 0;
            bool allSame = true;
            for (qint64 k = 0; k < columns; ++k) {
                const qint64 position = r * columns + k;
                const bool inPlace = sameInPlace(position);
                allSame = allSame && inPlace;
                if (n.isDetailed(position)) {
                    ++detailedCells;
                    ++(inPlace ? same : changed);
                }
            }
            const bool holds = detailedCells > 0 ? same > 2 * changed : allSame;
            if (!holds) {
                stop = i;
                break;
            }
            if (detailedCells > 0)
                band = i + 1;
        }
        // A band of plain rows alone counts too: a plain bar (a border, an empty status bar) that is not
        // cut off would be stitched in again with every step. Should the rows be plain page content
        // instead, nothing is lost, as the bands are always taken from the outermost frame.
        if (stop <= limit)
            return stop;
        return band <= limit ? band : 0;
    }

    // A panel floating over part of the width: in some column, a run of panel-like detail that stays
    // in place and that the shift does not explain.
    template<typename RowAt> qint64 floatingBand(RowAt rowAt) const
    {
        const qint64 half = h / 2;
        const qint64 columnWidth = n.width() / columns;
        const qint64 grow = columnWidth > 1 ? columnWidth / 2 : 1;
        qint64 result = 0;
        for (qint64 k = 0; k < columns; ++k) {
            quint64 distinct[2] = { 0, 0 };
            int distinctCount = 0;
            qint64 run = 0;
            qint64 last = 0;
            const auto evaluate = [&](qint64 end) {
                if (run < panelRunMinimum || distinctCount != 2 || last > half)
                    return;
                const qint64 cap = std::min({ last + grow, half, end });
                const qint64 edge = rowAt(0) * columns + k;
                qint64 candidate = cap;
                if (!n.isDetailed(edge)) {
                    if (last >= cap) {
                        candidate = last;
                    } else {
                        // Grow over plain rows, but not past a repeat of the plain edge row.
                        for (qint64 j = last; j < cap; ++j) {
                            if (n.hash(rowAt(j) * columns + k) == n.hash(edge)) {
                                candidate = j;
                                break;
                            }
                        }
                    }
                }
                result = std::max(result, std::min(candidate, half));
            };
            for (qint64 i = 0; i < h; ++i) {
                const qint64 r = rowAt(i);
                const qint64 position = r * columns + k;
                if (!sameInPlace(position)) {
                    evaluate(i);
                    distinctCount = 0;
                    run = 0;
                    last = 0;
                    continue;
                }
                if (!n.isDetailed(position) || explainedByShift(r, k)
                    || !ScrollMatchRules::hasPanelDetail(n.blocksOf(position), k, columns))
                    continue;
                ++run;
                const quint64 hash = n.hash(position);
                if (distinctCount < 2 && (distinctCount == 0 || distinct[0] != hash))
                    distinct[distinctCount++] = hash;
                last = i + 1;
            }
            evaluate(h);
        }
        return result;
    }

private:
    bool sameInPlace(qint64 position) const { return n.hash(position) == p.hash(position); }

    // A cell equal in place can still be moving content that happens to repeat at the shift.
    bool explainedByShift(qint64 r, qint64 k) const
    {
        const qint64 position = r * columns + k;
        if (r + shift >= 0 && r + shift < h) {
            const qint64 other = (r + shift) * columns + k;
            return n.hash(position) == p.hash(other)
                || ScrollSignature::areNear(n.blocksOf(position), p.blocksOf(other));
        }
        if (r - shift >= 0 && r - shift < h) {
            const qint64 other = (r - shift) * columns + k;
            return p.hash(position) == n.hash(other)
                || ScrollSignature::areNear(p.blocksOf(position), n.blocksOf(other));
        }
        return false;
    }

    const ScrollSignature &p;
    const ScrollSignature &n;
    qint64 h;
    qint64 columns;
    qint64 shift;
};

} // namespace

std::pair<qint64, qint64> ScrollMatcher::fixedBands(
    const ScrollSignature &previous, const ScrollSignature &next, qint64 shift) const
{
    const BandFinder finder(previous, next, shift);
    const qint64 h = next.height();
    const auto fromTop = [](qint64 i) { return i; };
    const auto fromBottom = [h](qint64 i) { return h - 1 - i; };
    const qint64 top = std::max(finder.scan(fromTop), finder.floatingBand(fromTop));
    const qint64 bottom = std::max(finder.scan(fromBottom), finder.floatingBand(fromBottom));
    if (!ScrollMatchRules::bandsLeaveRoom(h, top, bottom, m_minimumOverlapRows))
        throw ScrollMatcherException(ScrollMatcherError::noReliableOverlap);
    return { top, bottom };
}
