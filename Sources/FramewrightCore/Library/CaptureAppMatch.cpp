#include "FramewrightCore/Library/CaptureAppMatch.h"

namespace {

constexpr int gridSize = 7;
constexpr int winningPoints = 20;
constexpr double smallestSide = 40.0;

// Rectangle tests with half-open edges: rectangles that only touch do not intersect, and a point on
// the maximum edge lies outside.
bool intersects(const QRectF &a, const QRectF &b)
{
    const QRectF r = a.normalized();
    const QRectF s = b.normalized();
    return r.left() < s.left() + s.width() && s.left() < r.left() + r.width() && r.top() < s.top() + s.height()
        && s.top() < r.top() + r.height();
}

bool contains(const QRectF &rect, double x, double y)
{
    const QRectF r = rect.normalized();
    return r.left() <= x && x < r.left() + r.width() && r.top() <= y && y < r.top() + r.height();
}

bool isCandidate(const CaptureAppWindow &window, const QRectF &rect, qint32 excluding)
{
    const QRectF frame = window.frame.normalized();
    return window.layer == 0 && window.alpha > 0 && window.ownerPID != excluding && frame.width() >= smallestSide
        && frame.height() >= smallestSide && intersects(frame, rect);
}

} // namespace

bool operator==(const CaptureAppWindow &a, const CaptureAppWindow &b)
{
    const QRectF r = a.frame.normalized();
    const QRectF s = b.frame.normalized();
    return r.x() == s.x() && r.y() == s.y() && r.width() == s.width() && r.height() == s.height() && a.layer == b.layer
        && a.alpha == b.alpha && a.ownerPID == b.ownerPID && a.title == b.title;
}

namespace CaptureAppMatch {

std::optional<CaptureAppWindow> windowForArea(
    const QRectF &area, const QList<CaptureAppWindow> &windows, qint32 excluding)
{
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (isCandidate(windows.at(i), area, excluding))
            candidates.append(i);
    }
    const QRectF rect = area.normalized();
    if (candidates.isEmpty() || !(rect.width() > 0) || !(rect.height() > 0))
        return std::nullopt;

    QList<int> votes(candidates.size(), 0);
    for (int row = 0; row < gridSize; ++row) {
        const double y = rect.top() + (row + 0.5) * rect.height() / gridSize;
        for (int column = 0; column < gridSize; ++column) {
            const double x = rect.left() + (column + 0.5) * rect.width() / gridSize;
            for (qsizetype c = 0; c < candidates.size(); ++c) {
                if (contains(windows.at(candidates.at(c)).frame, x, y)) {
                    ++votes[c];
                    break;
                }
            }
        }
    }

    qsizetype leader = 0;
    for (qsizetype c = 1; c < candidates.size(); ++c) {
        if (votes.at(c) > votes.at(leader))
            leader = c;
    }
    if (votes.at(leader) < winningPoints)
        return std::nullopt;
    return windows.at(candidates.at(leader));
}

std::optional<CaptureAppWindow> windowForScreen(
    const QRectF &screen, std::optional<qint32> frontmostPID, const QList<CaptureAppWindow> &windows, qint32 excluding)
{
    if (frontmostPID && *frontmostPID != excluding) {
        for (const CaptureAppWindow &window : windows) {
            if (window.ownerPID == *frontmostPID && isCandidate(window, screen, excluding))
                return window;
        }
    }
    return windowForArea(screen, windows, excluding);
}

} // namespace CaptureAppMatch
