#include "FramewrightCore/Layout/PopupPlacement.h"

#include <algorithm>

namespace PopupPlacement {

QRect keptInside(const QRect &frame, const QRect &available)
{
    // Left and bottom are applied first, so that the right and top edges win when both cannot hold.
    QRect kept = frame;
    kept.moveLeft(std::max(kept.left(), available.left()));
    kept.moveLeft(std::min(kept.left(), available.left() + available.width() - kept.width()));
    kept.moveTop(std::min(kept.top(), available.top() + available.height() - kept.height()));
    kept.moveTop(std::max(kept.top(), available.top()));
    return kept;
}

QRect centredOn(const QPoint &centre, const QSize &size, const QRect &available)
{
    const QPoint origin(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    return keptInside(QRect(origin, size), available);
}

QRect hungFrom(const QRect &anchor, const QSize &size, const QRect &available, int gap)
{
    const int roomBelow = available.top() + available.height() - (anchor.top() + anchor.height() + gap);
    const int roomAbove = anchor.top() - gap - available.top();
    const bool below = size.height() <= roomBelow || (size.height() > roomAbove && roomBelow >= roomAbove);
    const int y = below ? anchor.top() + anchor.height() + gap : anchor.top() - gap - size.height();
    return keptInside(QRect(QPoint(anchor.left(), y), size), available);
}

QRect besideClearOf(const QRect &anchor, const QSize &size, const QRect &avoid, const QRect &available, int gap)
{
    const QPoint places[] = { { anchor.left() + anchor.width() + gap, anchor.top() },
        { anchor.left() - gap - size.width(), anchor.top() }, { anchor.left(), anchor.top() + anchor.height() + gap },
        { anchor.left(), anchor.top() - gap - size.height() } };
    QRect best;
    qint64 leastCovered = -1;
    for (const QPoint &place : places) {
        const QRect kept = keptInside(QRect(place, size), available);
        const QRect covered = kept & avoid;
        const qint64 area = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (area == 0)
            return kept;
        if (leastCovered < 0 || area < leastCovered) {
            leastCovered = area;
            best = kept;
        }
    }
    return best;
}

} // namespace PopupPlacement
