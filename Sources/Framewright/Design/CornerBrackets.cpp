#include "Framewright/Design/CornerBrackets.h"

#include <algorithm>

QPainterPath CornerBrackets::path(const QRectF &rect) const
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    // One length for both arms of every bracket, so that the four L shapes stay alike on a narrow
    // rectangle: the arm, but no more than half the width nor half the height.
    const qreal arm = std::max<qreal>(0, std::min({ m_arm, r.width() / 2, r.height() / 2 }));
    const qreal across = arm;
    const qreal down = arm;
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
