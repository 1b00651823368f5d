/*
 * Builds an open path of four L-shaped strokes, each running from one arm's end through a corner
 * to the other's.
 */
#include "Framewright/Recording/CornerBrackets.h"

#include <algorithm>

QPainterPath CornerBrackets::path(const QRectF &rect) const
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    // Half a side at most, so facing arms meet but never overlap: 20 becomes 15 on a width of 30.
    const qreal across = std::clamp(m_arm, 0.0, r.width() / 2);
    const qreal down = std::clamp(m_arm, 0.0, r.height() / 2);
    if (across <= 0 && down <= 0)
        return path;
    const auto bracket = [&path](QPointF corner, qreal dx, qreal dy) {
        path.moveTo(corner + QPointF(dx, 0));
        path.lineTo(corner);
        path.lineTo(corner + QPointF(0, dy));
    };
    bracket(r.topLeft(), across, down);
    bracket(r.topRight(), -across, down);
    bracket(r.bottomRight(), -across, -down);
    bracket(r.bottomLeft(), across, -down);
    return path;
}
