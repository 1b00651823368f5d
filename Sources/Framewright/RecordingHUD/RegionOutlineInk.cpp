#include "Framewright/RecordingHUD/RegionOutlineInk.h"

#include "Framewright/Design/CornerBrackets.h"
#include "Framewright/Design/Theme.h"

#include <QPainter>
#include <QPen>

#include <cmath>

RegionOutlineInk::RegionOutlineInk(QSize area, int margin, QColor brackets)
    : m_area(area), m_margin(margin), m_brackets(std::move(brackets))
{ }

namespace {

// The four bands of a frame `whole` big round `hole`: above, below, left, right.
std::array<QRect, 4> bandsAround(const QRect &hole, const QSize &whole)
{
    return { QRect(0, 0, whole.width(), hole.top()),
        QRect(0, hole.bottom() + 1, whole.width(), whole.height() - hole.bottom() - 1),
        QRect(0, hole.top(), hole.left(), hole.height()),
        QRect(hole.right() + 1, hole.top(), whole.width() - hole.right() - 1, hole.height()) };
}

} // namespace

std::array<QRect, 4> RegionOutlineInk::bands() const
{
    return bandsAround(hole(), size());
}

int RegionOutlineInk::marginPixels(qreal scale) const
{
    // A hair under the next pixel stays in this one: 12 points at a ratio of 1.25 are 15 pixels.
    return int(std::ceil(m_margin * scale - 1e-6));
}

void RegionOutlineInk::paint(QPainter &painter) const
{
    const QRectF area = QRectF(hole());
    // Each hairline's pen runs along the middle of its band of points.
    painter.setPen(QPen(Theme::frame(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setPen(QPen(Theme::frameOutline(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawRect(area.adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setPen(QPen(m_brackets, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(CornerBrackets(21).path(area.adjusted(-1.5, -1.5, 1.5, 1.5)));
}

QList<RegionOutlineInk::PaintedBand> RegionOutlineInk::paintedBands(qreal scale) const
{
    // Only the margin is painted: an image of the whole frame costs tens of milliseconds for a
    // screen-sized area, nearly all of it spent on the empty hole.
    const int margin = marginPixels(scale);
    const QSize holeSize(int(std::round(m_area.width() * scale)), int(std::round(m_area.height() * scale)));
    const QRect pixelHole(QPoint(margin, margin), holeSize);
    // The area's edges fall on the hole's, whatever the rounding did to its size.
    const qreal sx = m_area.width() > 0 ? qreal(holeSize.width()) / m_area.width() : scale;
    const qreal sy = m_area.height() > 0 ? qreal(holeSize.height()) / m_area.height() : scale;
    QList<PaintedBand> painted;
    for (const QRect &band : bandsAround(pixelHole, holeSize + QSize(2 * margin, 2 * margin))) {
        if (band.isEmpty())
            continue;
        QImage pixels(band.size(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
        {
            QPainter painter(&pixels);
            painter.translate(pixelHole.topLeft() - band.topLeft());
            painter.scale(sx, sy);
            painter.translate(-hole().topLeft());
            paint(painter);
        }
        QRegion ink = opaquePart(pixels);
        if (!ink.isEmpty())
            painted.append({ band, std::move(pixels), std::move(ink) });
    }
    return painted;
}

QRegion RegionOutlineInk::paintedRegion() const
{
    QRegion painted;
    for (const PaintedBand &band : paintedBands())
        painted += band.ink.translated(band.band.topLeft());
    return painted;
}

QRegion RegionOutlineInk::opaquePart(const QImage &image)
{
    // Runs of opaque points row by row; a row that repeats the one above lengthens its rectangles,
    // so a side of the outline is a handful of rectangles, not one per row.
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QList<QRect> rects;
    QList<QRect> previousRow;
    QList<QRect> row;
    for (int y = 0; y < argb.height(); ++y) {
        row.clear();
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width();) {
            if (qAlpha(line[x]) < 128) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < argb.width() && qAlpha(line[x]) >= 128)
                ++x;
            row.append(QRect(from, y, x - from, 1));
        }
        const bool repeats = !row.isEmpty() && row.size() == previousRow.size()
            && std::equal(row.begin(), row.end(), previousRow.begin(),
                [](const QRect &a, const QRect &b) { return a.left() == b.left() && a.width() == b.width(); });
        if (repeats) {
            for (qsizetype i = rects.size() - row.size(); i < rects.size(); ++i)
                rects[i].setBottom(y);
        } else {
            rects.append(row);
        }
        previousRow = row;
    }
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}
