#pragma once

#include <QPainterPath>
#include <QRectF>

// Four corner brackets around a rectangle: at each corner two straight lines along the edges that
// meet there, both as long as the arm but never longer than half the rectangle's width nor half its
// height.
// The recording frame and the setup window's practice card draw their selections with it.
class CornerBrackets
{
public:
    explicit CornerBrackets(qreal arm) : m_arm(arm) { }

    qreal arm() const { return m_arm; }
    QPainterPath path(const QRectF &rect) const;

private:
    qreal m_arm;
};
