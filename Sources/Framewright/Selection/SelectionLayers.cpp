/*
 * Holds and draws the outline, grid, loose outline, crosshair and brackets of a selection. The
 * update step turns the current state into stored paths, rectangles and visibility flags, and
 * paint and extent read those without working the state out again. Between the two, the brackets
 * and the grid's opacity can be replaced from outside, and the next update lays the brackets out
 * afresh but leaves the opacity alone. The dimming bands are computed here but not painted here.
 */
#include "Framewright/Selection/SelectionLayers.h"

#include "Framewright/Design/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal crosshairBox = 21;

QPainterPath ring(const QRectF &outer, const QRectF &inner)
{
    // The odd-even rule turns the inner rectangle into a hole. When the area is too thin to be
    // shrunk, the inner one is empty and the whole outer rectangle is filled.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(outer);
    if (!inner.isEmpty())
        path.addRect(inner);
    return path;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

void SelectionLayers::update(const QRectF &rect, const QRectF &bounds, bool thirds,
    const std::optional<QPointF> &crosshair, const std::optional<QRectF> &highlight, const std::optional<QRectF> &loose)
{
    // A highlight gets the outline and the gap in the dimming while there is no area, but no
    // brackets, grid or loose outline.
    m_drawn = !rect.isEmpty() ? rect : highlight.value_or(QRectF());
    m_dims = dimBands(m_drawn, bounds);
    m_bracketsVisible = !rect.isEmpty();
    // Half a point inwards puts the one-point dashed line wholly inside the edge instead of
    // straddling it.
    m_loose = (loose && !rect.isEmpty()) ? std::optional<QRectF>(loose->adjusted(0.5, 0.5, -0.5, -0.5)) : std::nullopt;
    if (rect.isEmpty()) {
        // The old grid and bracket paths stay stored; the flags keep them from being drawn.
        m_thirdsVisible = false;
    } else {
        m_bracketPath = bracketPath(rect, 0);
        m_thirdsVisible = thirds;
        if (thirds)
            m_thirdsPath = thirdsPath(rect);
    }
    if (crosshair)
        m_crosshair = QPointF(std::round(crosshair->x()), std::round(crosshair->y()));
    else
        m_crosshair.reset();
}

QPainterPath SelectionLayers::bracketPath(const QRectF &around, qreal inset)
{
    // A negative value grows the rectangle. For a 40 × 40 area and inset 0 it becomes 43 × 43 and
    // the arms are 21.5 − 3 = 18.5 long; at 100 × 100 they would be 48.5 and are cut to 19.
    const qreal d = inset - 1.5;
    const QRectF r = around.adjusted(d, d, -d, -d);
    qreal arm = std::min(r.width(), r.height()) / 2 - 3;
    arm = arm >= 2 ? std::min<qreal>(arm, 19) : 2;
    const qreal minX = r.x(), maxX = r.x() + r.width(), minY = r.y(), maxY = r.y() + r.height();
    QPainterPath path;
    // One continuous stroke through the corner, so the pen's join shapes the bend.
    const auto corner = [&path](QPointF a, QPointF b, QPointF c) {
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
    };
    corner({ minX, maxY - arm }, { minX, maxY }, { minX + arm, maxY });
    corner({ maxX, maxY - arm }, { maxX, maxY }, { maxX - arm, maxY });
    corner({ minX, minY + arm }, { minX, minY }, { minX + arm, minY });
    corner({ maxX, minY + arm }, { maxX, minY }, { maxX - arm, minY });
    return path;
}

QPainterPath SelectionLayers::thirdsPath(const QRectF &rect)
{
    const qreal minX = rect.x(), maxX = rect.x() + rect.width(), minY = rect.y(), maxY = rect.y() + rect.height();
    QPainterPath path;
    for (int k = 1; k <= 2; ++k) {
        // For an area from 0 to 300 the lines are at 100.5 and 200.5, so a one-point stroke covers
        // a whole point column instead of two halves.
        const qreal x = std::round(minX + rect.width() * k / 3) + 0.5;
        const qreal y = std::round(minY + rect.height() * k / 3) + 0.5;
        path.moveTo(x, minY + 1);
        path.lineTo(x, maxY - 1);
        path.moveTo(minX + 1, y);
        path.lineTo(maxX - 1, y);
    }
    return path;
}

std::array<QRectF, 4> SelectionLayers::dimBands(const QRectF &r, const QRectF &b)
{
    if (r.isEmpty())
        return { b, QRectF(), QRectF(), QRectF() };
    const qreal rMaxX = r.x() + r.width(), rMaxY = r.y() + r.height();
    const qreal bMaxX = b.x() + b.width(), bMaxY = b.y() + b.height();
    // The first two bands span the full width and the side bands just the area's height, so none
    // overlap and no spot is dimmed twice. The area must lie within the bounds, or a band gets a
    // negative size.
    return {
        QRectF(b.x(), rMaxY, b.width(), bMaxY - rMaxY),
        QRectF(b.x(), b.y(), b.width(), r.y() - b.y()),
        QRectF(b.x(), r.y(), r.x() - b.x(), r.height()),
        QRectF(rMaxX, r.y(), bMaxX - rMaxX, r.height()),
    };
}

QPainterPath SelectionLayers::crosshairPath()
{
    QPainterPath path;
    path.moveTo(crosshairBox / 2, 0);
    path.lineTo(crosshairBox / 2, crosshairBox);
    path.moveTo(0, crosshairBox / 2);
    path.lineTo(crosshairBox, crosshairBox / 2);
    return path;
}

QRectF SelectionLayers::extent() const
{
    QRectF e;
    if (!m_drawn.isEmpty())
        e = m_drawn.adjusted(-2, -2, 2, 2);
    // The margin has to cover the widest stroke: the shadow is 7 wide and shifted by 2, so it
    // reaches 5.5 beyond the path. Wider pens in paint need a larger margin here.
    if (m_bracketsVisible)
        e = e.united(m_bracketPath.boundingRect().adjusted(-8, -8, 8, 8));
    if (m_loose)
        e = e.united(m_loose->adjusted(-3, -3, 3, 3));
    if (m_crosshair) {
        const qreal half = crosshairBox / 2 + 2;
        e = e.united(QRectF(m_crosshair->x() - half, m_crosshair->y() - half, 2 * half, 2 * half));
    }
    return e;
}

void SelectionLayers::paint(QPainter &painter) const
{
    painter.save();
    if (!m_drawn.isEmpty()) {
        // The outline is filled without antialiasing to keep its edges hard: a dark ring one point
        // outside the area and a light one just inside it. Smoothing is turned on again for the
        // strokes below.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(ring(m_drawn.adjusted(-1, -1, 1, 1), m_drawn), Theme::frameOutline());
        painter.fillPath(ring(m_drawn, m_drawn.adjusted(1, 1, -1, -1)), Theme::frame());
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_thirdsVisible && m_thirdsOpacity > 0) {
        QPen pen(withAlpha(Qt::white, 0.3 * m_thirdsOpacity), 1);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(m_thirdsPath, pen);
    }
    if (m_loose) {
        QPainterPath path;
        path.addRect(*m_loose);
        QPen shadow(withAlpha(Qt::black, 0.3), 2);
        // The solid dark stroke goes under the dashes, so the line also shows on bright content.
        painter.strokePath(path, shadow);
        QPen dashed(withAlpha(Qt::white, 0.8), 1);
        // Dash lengths are multiples of the pen width, here 1, so this is 4 points on and 3 off.
        dashed.setDashPattern({ 4, 3 });
        dashed.setCapStyle(Qt::FlatCap);
        painter.strokePath(path, dashed);
    }
    if (m_crosshair) {
        // The path starts at the corner of its box, so it is moved back by half the box to centre
        // it on the point.
        const QPainterPath cross
            = crosshairPath().translated(m_crosshair->x() - crosshairBox / 2, m_crosshair->y() - crosshairBox / 2);
        QPen under(withAlpha(Qt::black, 0.6), 3);
        under.setCapStyle(Qt::FlatCap);
        painter.strokePath(cross, under);
        QPen line(Qt::white, 1);
        line.setCapStyle(Qt::FlatCap);
        painter.strokePath(cross, line);
    }
    // Drawn last, so the brackets cover the outline and grid. The passes get narrower, 7, 5 and 3,
    // which leaves a dark rim one point wide on both sides of the light stroke.
    if (m_bracketsVisible) {
        const auto pen = [](const QColor &color, qreal width) {
            QPen p(color, width);
            p.setCapStyle(Qt::RoundCap);
            p.setJoinStyle(Qt::MiterJoin);
            return p;
        };
        // A soft shadow two points below the brackets.
        painter.strokePath(m_bracketPath.translated(0, -2), pen(withAlpha(Qt::black, 0.12), 7));
        painter.strokePath(m_bracketPath, pen(withAlpha(Qt::black, 0.45), 5));
        painter.strokePath(m_bracketPath, pen(Theme::frame(), 3));
    }
    painter.restore();
}
