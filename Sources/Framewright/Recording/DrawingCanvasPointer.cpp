/*
 * Works out the areas of the laser and the spotlight and paints them from the state held in the
 * struct, with the time passed in. Without a pointer the laser has an empty area and paints
 * nothing, while the spotlight works from its stored centre and so can still fade once the pointer
 * has gone. The area methods repeat the radii used for painting, so the two must change together.
 */
#include "Framewright/Recording/DrawingCanvasPointer.h"

#include "Framewright/Recording/InkShapeAnnotation.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// The age test is strict, so a point exactly 0.4 seconds old stays.
bool DrawingCanvasPointer::dropOldTrail(double now)
{
    const qsizetype before = trail.size();
    trail.erase(std::remove_if(trail.begin(), trail.end(),
                    [now](const TrailPoint &point) { return now - point.time > trailSeconds; }),
        trail.end());
    return before != trail.size();
}

QRect DrawingCanvasPointer::laserRect(InkSize size) const
{
    if (!pointer)
        return {};
    const double d = InkSizes::laserDiameter(size);
    QRectF bounds(pointer->x(), pointer->y(), 0, 0);
    for (const TrailPoint &point : trail)
        bounds = bounds.united(QRectF(point.point, QSizeF(0, 0)));
    // The glow reaches 1.1 diameters from the dot's centre: for a diameter of 10 the margin is 14
    // against a glow of 11.
    const double margin = d * 1.4;
    return bounds.adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

QRegion DrawingCanvasPointer::laserRegion(InkSize size) const
{
    if (!pointer)
        return {};
    QRegion region;
    const double d = InkSizes::laserDiameter(size);
    const QPointF c = *pointer;
    // The region has no glow, because paintLaser draws one only when translucent.
    region += QRegion(QRectF(c.x() - d / 2, c.y() - d / 2, d, d).toAlignedRect(), QRegion::Ellipse);
    const double w = 0.55 * d;
    for (const TrailPoint &point : trail)
        region += QRegion(
            QRectF(point.point.x() - w / 2, point.point.y() - w / 2, w, w).toAlignedRect(), QRegion::Ellipse);
    return region;
}

QRect DrawingCanvasPointer::spotRect(InkSize size) const
{
    const double outer = InkSizes::spotlightDiameter(size) / 2 + 12;
    return QRectF(spotCentre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer))
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

void DrawingCanvasPointer::paintLaser(QPainter &painter, InkSize size, ClickColor color, bool translucent) const
{
    if (!pointer)
        return;
    const double d = InkSizes::laserDiameter(size);
    const QColor c = InkShapeAnnotation::color(color);
    painter.setOpacity(1);
    if (trail.size() >= 2) {
        // The trail is stroked as one path, so a translucent trail does not darken where it
        // crosses itself.
        QPainterPath path(trail.first().point);
        for (qsizetype i = 1; i < trail.size(); ++i)
            path.lineTo(trail.at(i).point);
        painter.strokePath(
            path, QPen(translucent ? withAlpha(c, 0.45) : c, 0.55 * d, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    const QPointF centre = *pointer;
    if (translucent) {
        const double glow = d / 2 + 0.6 * d;
        QRadialGradient gradient(centre, glow);
        gradient.setColorAt(0, withAlpha(c, 0.8));
        // This stop lies at the dot's edge: for a diameter of 20 the glow is 22, and the stop is
        // 10 / 22, about 0.45.
        gradient.setColorAt(d / 2 / glow, withAlpha(c, 0.6));
        gradient.setColorAt(1, withAlpha(c, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, glow, glow);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawEllipse(centre, d / 2, d / 2);
}

void DrawingCanvasPointer::paintSpotlight(QPainter &painter, const QRect &canvas, InkSize size, double now) const
{
    const QPointF centre = spotCentre;
    // A fade begun at 10.00 gives 0.75 at 10.05 and 0 from 10.20 on.
    const double fade = spotFadeFrom ? 1 - std::clamp((now - *spotFadeFrom) / spotFadeSeconds, 0.0, 1.0) : 1;
    const double r = InkSizes::spotlightDiameter(size) / 2;
    const double outer = r + 12;
    QPainterPath dim;
    // With the odd-even rule the circle becomes a hole in the dimmed canvas.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(canvas);
    dim.addEllipse(centre, outer, outer);
    painter.setOpacity(fade);
    painter.fillPath(dim, QColor(0, 0, 0, 128));
    QRadialGradient rim(centre, outer);
    rim.setColorAt(0, Qt::transparent);
    // For a diameter of 200, r is 100 and outer 112, so the shade starts at 88 / 112, about 0.79,
    // and reaches the dim's own alpha of 128 at the hole's edge, leaving no visible seam. The
    // maximum keeps the stop valid when r is below 12.
    rim.setColorAt(std::max(0.0, (r - 12) / outer), Qt::transparent);
    rim.setColorAt(1, QColor(0, 0, 0, 128));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    painter.drawEllipse(centre, outer, outer);
}
