#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>

class QPainter;

// The drawn part of the selection overlay on one screen: the dimming outside the area, the area's dark
// outline and white hairline, the rule-of-thirds grid, the dashed outline of an untrimmed area, the
// drawn crosshair and the corner brackets. All geometry is in overlay points (origin bottom-left,
// y upward); paint() expects a painter whose transform maps overlay points to the device.
class SelectionLayers
{
public:
    // Lays every element out for the state; nothing animates.
    void update(const QRectF &rect, const QRectF &bounds, bool thirds, const std::optional<QPointF> &crosshair,
        const std::optional<QRectF> &highlight, const std::optional<QRectF> &loose);

    // Four open corner brackets around the rectangle shrunk by (inset − 1.5): with inset 0 they sit
    // 1.5 points outside the area's edge. Arms are min(width, height) / 2 − 3 long, at most 19, and
    // 2 when that would be less than 2.
    static QPainterPath bracketPath(const QRectF &around, qreal inset);
    // Two vertical and two horizontal lines at the thirds, on half points, 1 point short of the edges.
    static QPainterPath thirdsPath(const QRectF &rect);
    // The dimmed bands above, below, left and right of the area; for an empty area the first band is
    // the whole bounds and the others are empty.
    static std::array<QRectF, 4> dimBands(const QRectF &area, const QRectF &bounds);
    // The two strokes of the drawn crosshair, in its 21-point box.
    static QPainterPath crosshairPath();

    // The release animation takes the brackets and the grid over.
    void setBracketPath(const QPainterPath &path) { m_bracketPath = path; }
    void setThirdsOpacity(qreal opacity) { m_thirdsOpacity = opacity; }

    // What update() decided.
    QRectF drawnArea() const { return m_drawn; }
    std::array<QRectF, 4> dims() const { return m_dims; }
    bool outlineVisible() const { return !m_drawn.isEmpty(); }
    bool bracketsVisible() const { return m_bracketsVisible; }
    bool thirdsVisible() const { return m_thirdsVisible; }
    std::optional<QRectF> looseRect() const { return m_loose; }
    std::optional<QPointF> crosshairCentre() const { return m_crosshair; }
    QPainterPath bracketPath() const { return m_bracketPath; }

    // Everything that the outline, grid, brackets, loose outline and crosshair may touch.
    QRectF extent() const;

    // The strokes and outlines above the dimming (the dimming itself is painted by the view, which
    // owns the stills).
    void paint(QPainter &painter) const;

private:
    QRectF m_drawn;
    std::array<QRectF, 4> m_dims;
    bool m_bracketsVisible = false;
    bool m_thirdsVisible = false;
    QPainterPath m_thirdsPath;
    QPainterPath m_bracketPath;
    qreal m_thirdsOpacity = 1;
    std::optional<QRectF> m_loose;
    std::optional<QPointF> m_crosshair;
};
