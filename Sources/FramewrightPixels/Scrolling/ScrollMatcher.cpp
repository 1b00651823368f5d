/*
 * Finds how far the content moved between two frames, or decides that it did not move. align()
 * collects the detailed cells that changed in place, lets them vote for likely shifts, scores the
 * shifts near each peak and picks the strongest. Later checks can still turn the winner down as
 * too weak, ambiguous or confined to another part of the frame. What passes goes to fixedBands()
 * for the rows that stood still, and is returned with a coarse map of where motion was seen, which
 * the next call receives through the last move.
 */
#include "FramewrightPixels/Scrolling/ScrollMatcher.h"

#include "FramewrightPixels/Scrolling/ScrollMatchRules.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include <algorithm>
#include <cstdlib>

using ScrollMatchRules::Score;
using ScrollMatchRules::strength;

namespace {

constexpr qint64 hashVoteLimit = 8; // rows per column that may share one content and still vote
constexpr qint64 hashVoteMinimum = 8;
// A top vote of 64 or more is trusted without the slower sampling pass.
constexpr qint32 confidentHashVote = 63;
// The stride is rounded down, so a large set gives at least this many samples: 1000 changed cells
// have a stride of 2 and give 500.
constexpr qint64 sampledCells = 384;
// Also the distance within which two shifts count as the same peak.
constexpr qint64 refineRadius = 3;

// The two frames being compared, with the cell tests that every stage shares.
struct FramePair
{
    // Held by reference, so a pair must not outlive the two signatures passed to align().
    const ScrollSignature &previous;
    const ScrollSignature &next;
    qint64 height;
    qint64 columns;

    // Cell (r, k) of the new frame against cell (r + shift, k) of the previous one; the caller keeps
    // r + shift inside the frame.
    bool equalAt(qint64 position, qint64 shift) const
    {
        return next.hash(position) == previous.hash(position + shift * columns);
    }
    bool matchesAt(qint64 position, qint64 shift) const
    {
        // Adding whole rows of cells keeps the column, so content is compared only straight up or
        // down.
        const qint64 other = position + shift * columns;
        return next.hash(position) == previous.hash(other)
            || ScrollSignature::areNear(next.blocksOf(position), previous.blocksOf(other));
    }
    bool isStable(qint64 position) const { return matchesAt(position, 0); }
    bool inside(qint64 row) const { return row >= 0 && row < height; }
};

Score scoreShift(const FramePair &frames, const std::vector<qint64> &changed, qint64 shift)
{
    Score score;
    score.shift = shift;
    for (qint64 position : changed) {
        // Cells shifted out of the frame are left out of compared, so a large shift is not
        // penalised for the rows it cannot see.
        if (!frames.inside(position / frames.columns + shift))
            continue;
        ++score.compared;
        if (frames.equalAt(position, shift)) {
            ++score.equal;
            ++score.matching;
        } else if (frames.matchesAt(position, shift)) {
            ++score.matching;
        }
    }
    return score;
}

std::vector<qint64> likelyShifts(const FramePair &frames, const std::vector<qint64> &changed, qint64 maximumShift,
    const ScrollCancellation &cancellation)
{
    cancellation.check();
    const qint64 m = maximumShift;
    // Index d + m stands for shift d. With m = 900 there are 1801 slots, and shift -900 falls in
    // slot 0.
    std::vector<qint32> votes(size_t(2 * m + 1), 0);

    for (qint64 position : changed) {
        const qint64 r = position / frames.columns;
        const qint64 k = position % frames.columns;
        for (const ScrollSignature::IndexEntry &entry :
            frames.previous.rows(frames.next.hash(position), k, hashVoteLimit)) {
            // Content now at row 200 that was at row 500 votes for shift 300, which is a scroll
            // down the page.
            const qint64 d = entry.row - r;
            if (d != 0 && std::abs(d) <= m)
                ++votes[size_t(d + m)];
        }
    }
    std::vector<qint64> result = ScrollMatchRules::peaks(votes, m, hashVoteMinimum);
    if (*std::max_element(votes.begin(), votes.end()) > confidentHashVote)
        return result;

    // Too few rows are unique enough to vote by hash: try every shift on a sample of the cells.
    cancellation.check();
    std::fill(votes.begin(), votes.end(), 0);
    const qint64 count = qint64(changed.size());
    const qint64 stride = count >= sampledCells ? count / sampledCells : 1;
    for (qint64 i = 0; i < count; i += stride) {
        const qint64 position = changed[size_t(i)];
        const qint64 r = position / frames.columns;
        // These limits keep r + d inside the frame, as matchesAt() requires. Row 10 of 1000 with m
        // = 900 tries -10 to 900.
        const qint64 from = std::max(-r, -m);
        const qint64 to = std::min(frames.height - 1 - r, m);
        for (qint64 d = from; d <= to; ++d) {
            if (d != 0 && frames.matchesAt(position, d))
                ++votes[size_t(d + m)];
        }
    }
    // A single vote is enough here, because each candidate is scored on all changed cells
    // afterwards. Shifts close to a hash peak are skipped, since refining that peak covers them
    // already.
    for (qint64 shift : ScrollMatchRules::peaks(votes, m, 1)) {
        const bool distinct = std::all_of(
            result.begin(), result.end(), [&](qint64 kept) { return std::abs(shift - kept) >= refineRadius + 1; });
        if (distinct)
            result.push_back(shift);
    }
    return result;
}

} // namespace

ScrollAlignment ScrollMatcher::align(const ScrollSignature &previous, const ScrollSignature &next,
    const std::optional<ScrollMove> &last, const ScrollCancellation &cancellation) const
{
    // One cell position indexes both signatures below, so their dimensions have to agree.
    if (previous.width() != next.width() || previous.height() != next.height() || previous.columns() != next.columns())
        throw ScrollMatcherException(ScrollMatcherError::noReliableOverlap);

    const qint64 h = next.height();
    const qint64 columns = next.columns();
    const FramePair frames { previous, next, h, columns };

    // Only detailed cells carry evidence; the ones that differ from the same place before are what moved.
    qint64 detailedCount = 0;
    std::vector<qint64> changed;
    for (qint64 position = 0; position < h * columns; ++position) {
        if (!next.isDetailed(position))
            continue;
        ++detailedCount;
        if (!frames.isStable(position))
            changed.push_back(position);
    }
    const qint64 changedCount = qint64(changed.size());
    if (ScrollMatchRules::countsAsUnchanged(changedCount, detailedCount))
        return ScrollAlignment::unchanged();

    // Leaves the minimum overlap between the frames: 1000 rows with a minimum of 100 allow shifts
    // up to 900. A frame no taller than the minimum allows none and counts as unchanged.
    const qint64 maximumShift = h - std::min(h, m_minimumOverlapRows);
    if (maximumShift < 1)
        return ScrollAlignment::unchanged();

    std::vector<Score> scores;
    for (qint64 peak : likelyShifts(frames, changed, maximumShift, cancellation)) {
        std::optional<Score> best;
        // Tries up to seven shifts around the peak, because votes can be a few rows off. On equal
        // strength the first one tried stays.
        for (qint64 d = peak - refineRadius; d <= peak + refineRadius; ++d) {
            if (d == 0 || std::abs(d) > maximumShift)
                continue;
            const Score score = scoreShift(frames, changed, d);
            if (!best || strength(score) > strength(*best))
                best = score;
        }
        if (best)
            scores.push_back(*best);
    }

    // Mostly still frames with a little unexplained change (a caret, an animation) add nothing.
    const auto fallback = [&] {
        // With 1000 detailed cells, 500 changed ones still count as a still frame, while 501 raise
        // the error.
        if (0.5 * double(detailedCount) <= double(detailedCount - changedCount))
            return ScrollAlignment::unchanged();
        throw ScrollMatcherException(ScrollMatcherError::noReliableOverlap);
    };
    if (scores.empty())
        return fallback();

    const auto closeness
        = [&](const Score &score) { return last ? std::abs(score.shift - last->shift) : std::abs(score.shift); };
    // Equal strength is settled by the distance to the last shift, as scrolling tends to go on at
    // a similar pace; without a last move the smallest shift wins. The searches below rely on this
    // order to find the strongest candidate first.
    std::stable_sort(scores.begin(), scores.end(), [&](const Score &a, const Score &b) {
        const double sa = strength(a);
        const double sb = strength(b);
        if (sa != sb)
            return sa > sb;
        return closeness(a) < closeness(b);
    });

    const Score &best = scores.front();
    std::vector<Score> others;
    for (size_t i = 1; i < scores.size(); ++i) {
        if (std::abs(scores[i].shift - best.shift) > refineRadius)
            others.push_back(scores[i]);
    }
    Score chosen = best;

    // On the first comparison a repeated pattern can match at a fraction of the real distance; prefer
    // the larger shift when enough cells match exactly there and not at the smaller one.
    if (!last) {
        const auto larger = std::find_if(others.begin(), others.end(), [&](const Score &o) {
            return (best.shift > 0) == (o.shift > 0) && std::abs(o.shift) > std::abs(best.shift)
                && strength(best) <= 3.0 * strength(o);
        });
        if (larger != others.end()) {
            qint64 onlyLarger = 0;
            // Counts the cells that only the larger shift explains exactly. If the smaller shift
            // has 100 equal cells, 40 such cells are needed to switch.
            for (qint64 position : changed) {
                const qint64 r = position / columns;
                if (!frames.inside(r + larger->shift) || !frames.equalAt(position, larger->shift))
                    continue;
                if (!frames.inside(r + best.shift) || !frames.equalAt(position, best.shift))
                    ++onlyLarger;
            }
            if (double(onlyLarger) >= 0.4 * double(best.equal))
                chosen = *larger;
        }
    }

    // The evidence test comes after the switch, so it applies to the shift that will really be
    // used.
    if (!ScrollMatchRules::isAccepted(chosen))
        return fallback();

    if (!last) {
        // A pattern can fit equally well in both directions. If the chosen shift has strength 50,
        // an opposite one of 40 or more is refused as ambiguous. Later steps skip this test.
        const auto opposite = std::find_if(
            others.begin(), others.end(), [&](const Score &o) { return (chosen.shift > 0) != (o.shift > 0); });
        if (opposite != others.end() && strength(*opposite) >= 0.8 * strength(chosen))
            throw ScrollMatcherException(ScrollMatcherError::ambiguousOverlap);
    }

    // The map has one flag per column for each 64 rows, rounded up so the last partial group has a
    // place: 1000 rows need 16 groups.
    const qint64 bandCount = (h + 63) / 64;
    std::vector<bool> area(size_t(bandCount * columns), false);
    for (qint64 position : changed) {
        const qint64 r = position / columns;
        if (frames.inside(r + chosen.shift) && frames.matchesAt(position, chosen.shift))
            area[size_t((r / 64) * columns + position % columns)] = true;
    }

    // What moved last time has come to rest and the new motion lies elsewhere (a panel that scrolled
    // on its own, then the pointer moved): not a scroll of the captured content.
    if (last && last->area.size() == area.size()
        && 0.5 * double(detailedCount) <= double(detailedCount - changedCount)) {
        qint64 lastActive = 0;
        qint64 overlap = 0;
        for (size_t i = 0; i < area.size(); ++i) {
            if (last->area[i]) {
                ++lastActive;
                if (area[i])
                    ++overlap;
            }
        }
        // Looks only at detailed cells in the areas that moved last time, to see whether they have
        // come to rest.
        qint64 still = 0;
        qint64 moving = 0;
        for (qint64 position = 0; position < h * columns; ++position) {
            const qint64 r = position / columns;
            if (!last->area[size_t((r / 64) * columns + position % columns)] || !next.isDetailed(position))
                continue;
            if (frames.isStable(position))
                ++still;
            else
                ++moving;
        }
        // With 20 areas active last time, fewer than 7 may be active again, and at least three
        // quarters of their detailed cells must be still. Areas without any detailed cells now
        // pass the second test.
        if (lastActive >= 1 && double(overlap) < 0.35 * double(lastActive) && still >= 3 * moving)
            return ScrollAlignment::unchanged();
    }

    // Needs the final shift to tell still rows from content that merely repeats. It throws if the
    // bands leave less than twice the minimum overlap, so a returned move has room between them.
    const auto [top, bottom] = fixedBands(previous, next, chosen.shift);
    return ScrollAlignment::moved(ScrollMove { chosen.shift, top, bottom, std::move(area) });
}
