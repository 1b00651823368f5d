/*
 * Holds the thresholds and rounding rules of overlap matching and stitching. The functions keep no
 * state and depend on their arguments alone; ScrollMatcher uses them to rank and accept shifts,
 * and ScrollCaptureSession to limit and scale its output.
 */
#include "FramewrightPixels/Scrolling/ScrollMatchRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ScrollMatchRules {

double strength(const Score &score)
{
    // Exact matches weigh three times as much as near ones in the second factor: 30 matches of 50
    // compared score 18 if all are near, but 42 if 20 are equal.
    const double product = double(score.matching) * double(score.matching + 2 * score.equal);
    return product / double(std::max<qint64>(score.compared, 1));
}

bool isAccepted(const Score &score)
{
    const bool enough = score.matching >= 12 || score.equal >= 16;
    return enough && double(score.matching) / double(std::max<qint64>(score.compared, 1)) >= 0.3;
}

bool countsAsUnchanged(qint64 changed, qint64 detailed)
{
    const double tolerance = 0.02 * double(detailed);
    if (tolerance >= 2.0)
        return double(changed) <= tolerance;
    return changed <= 2;
}

std::vector<qint64> peaks(std::span<const qint32> votes, qint64 offset, qint64 minimum)
{
    std::vector<qint64> candidates;
    for (size_t i = 0; i < votes.size(); ++i) {
        if (votes[i] >= minimum)
            candidates.push_back(qint64(i));
    }
    // Strongest first, so that a peak claims its neighbourhood before its weaker neighbours are
    // looked at.
    std::stable_sort(
        candidates.begin(), candidates.end(), [&](qint64 a, qint64 b) { return votes[size_t(a)] > votes[size_t(b)]; });
    std::vector<qint64> kept;
    for (qint64 index : candidates) {
        const bool close = std::any_of(kept.begin(), kept.end(), [&](qint64 k) { return std::abs(index - k) <= 3; });
        if (close)
            continue;
        kept.push_back(index);
        if (kept.size() == 6)
            break;
    }
    for (qint64 &index : kept)
        index -= offset;
    return kept;
}

bool hasPanelDetail(const quint8 *means, qint64 column, qint64 columns)
{
    quint8 sorted[8];
    std::copy(means, means + 8, sorted);
    std::sort(sorted, sorted + 8);
    const int typical = sorted[4];
    int threshold = 3;
    // At the edges the bar rises with contrast: a largest deviation of 40 gives a threshold of 10,
    // so weak deviations beside a strong border are ignored.
    if (column == 0 || column == columns - 1) {
        int largest = 0;
        for (int j = 0; j < 8; ++j)
            largest = std::max(largest, std::abs(int(means[j]) - typical));
        threshold = largest >= 12 ? largest / 4 : 3;
    }
    int first = -1;
    int last = -1;
    for (int j = 0; j < 8; ++j) {
        if (std::abs(int(means[j]) - typical) > threshold) {
            if (first < 0)
                first = j;
            last = j;
        }
    }
    return first >= 0 && last - first > 1;
}

bool bandsLeaveRoom(qint64 height, qint64 top, qint64 bottom, qint64 minimumOverlapRows)
{
    return height - top - bottom >= 2 * minimumOverlapRows;
}

bool fitsOutput(qint64 maximumOutputPixels, qint64 width, qint64 height)
{
    // Dividing avoids the overflow that width × height could cause; width must not be zero.
    return height <= maximumOutputPixels / width;
}

qint64 scaledHeight(qint64 targetWidth, qint64 width, qint64 height)
{
    return std::max<qint64>(1, qint64(std::round(double(targetWidth) * double(height) / double(width))));
}

qint64 previewHeight(qint64 targetWidth, qint64 width, qint64 height)
{
    const double scale = double(targetWidth) / double(width);
    // The scale is computed first, just as in preview(), so the last piece ends exactly on the
    // last preview row.
    return std::max<qint64>(1, qint64(std::round(scale * double(height))));
}

} // namespace ScrollMatchRules
