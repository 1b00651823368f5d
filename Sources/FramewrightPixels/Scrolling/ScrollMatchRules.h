#pragma once

#include <QtGlobal>

#include <span>
#include <vector>

// The small decisions of the overlap matcher and the stitching session, as pure functions so that
// their thresholds can be checked one by one.
namespace ScrollMatchRules {

// How well one candidate shift explains the changed cells of a frame.
struct Score
{
    qint64 shift = 0;
    qint64 equal = 0; // changed cells whose hash equals that of the shifted previous cell
    qint64 matching = 0; // changed cells equal or near to the shifted previous cell
    qint64 compared = 0; // changed cells whose shifted row lies inside the frame
};

// matching × (matching + 2 × equal) / max(compared, 1)
double strength(const Score &score);

// Enough evidence (matching ≥ 12 or equal ≥ 16) that also explains at least 30 % of what was compared.
bool isAccepted(const Score &score);

// A frame counts as unchanged when at most max(2, 2 % of its detailed cells) changed in place.
bool countsAsUnchanged(qint64 changed, qint64 detailed);

// The indices (less `offset`) of up to six highest votes of at least `minimum`, each more than three
// away from every one kept before it; ties keep ascending index order.
std::vector<qint64> peaks(std::span<const qint32> votes, qint64 offset, qint64 minimum);

// Whether the eight sub-block means of a cell look like the inside of a panel: values that deviate
// from the cell's typical value at positions more than one apart. Edge columns use a threshold that
// follows their own contrast, so a window border alone does not count.
bool hasPanelDetail(const quint8 *means, qint64 column, qint64 columns);

// Fixed bands must leave at least twice the minimum overlap between them.
bool bandsLeaveRoom(qint64 height, qint64 top, qint64 bottom, qint64 minimumOverlapRows);

// Whether an image of this size stays within the pixel limit (height ≤ limit / width, truncated).
// Sizes below 1 are not for this test: they are unreadable.
bool fitsOutput(qint64 maximumOutputPixels, qint64 width, qint64 height);

// The height of one piece's preview: targetWidth × height ÷ width, at least 1, rounded half away from zero.
qint64 scaledHeight(qint64 targetWidth, qint64 width, qint64 height);

// The height of the whole preview strip: (targetWidth ÷ width) × height, at least 1, rounded the same way.
qint64 previewHeight(qint64 targetWidth, qint64 width, qint64 height);

} // namespace ScrollMatchRules
