#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <array>

class QPainter;

// What an outline draws round an area of w × h points, in a frame that leaves `margin` points round
// it: a white hairline on the first band of points outside the area, a dark hairline on the next one
// and the corner brackets on the three bands outside it. Nothing is drawn inside the area, because a
// recording of the area would catch it. A value: it paints on any thread.
class RegionOutlineInk
{
public:
    RegionOutlineInk(QSize area, int margin, QColor brackets);

    // The whole frame, area and margin.
    QSize size() const { return m_area + QSize(2 * m_margin, 2 * m_margin); }
    // Where the area lies in the frame.
    QRect hole() const { return QRect(QPoint(m_margin, m_margin), m_area); }
    // The four bands of the margin round the hole: above, below, left, right.
    std::array<QRect, 4> bands() const;

    // Paints the whole frame's ink at the painter's origin.
    void paint(QPainter &painter) const;

    // A band with its pixels, painted as the whole frame paints them there, and the pixels it covers
    // (both in the band's own coordinates).
    struct PaintedBand
    {
        QRect band;
        QImage pixels;
        QRegion ink;
    };
    // The bands that have ink, each painted once, at `scale` pixels a point: the bands lie in pixels
    // of a frame whose hole is the area's size scaled and rounded, and whose margin is the margin
    // scaled and rounded up, so that the ink is never cut and never meets the hole.
    QList<PaintedBand> paintedBands(qreal scale = 1) const;
    // The margin at that scale, in pixels.
    int marginPixels(qreal scale) const;
    // Every point the frame paints, in frame coordinates (never meeting the hole).
    QRegion paintedRegion() const;

    // The points of `image` at least half opaque.
    static QRegion opaquePart(const QImage &image);

private:
    QSize m_area;
    int m_margin;
    QColor m_brackets;
};
