#include "Framewright/RecordingHUD/RegionOutlineInk.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Recording/CornerBrackets.h"

#include <QPainter>
#include <QPen>

RegionOutlineInk::RegionOutlineInk(QSize area, int margin, QColor brackets)
    : m_area(area), m_margin(margin), m_brackets(std::move(brackets))
{ }

std::array<QRect, 4> RegionOutlineInk::bands() const
{
    const QRect inner = hole();
    const QSize whole = size();
    return { QRect(0, 0, whole.width(), inner.top()),
        QRect(0, inner.bottom() + 1, whole.width(), whole.height() - inner.bottom() - 1),
        QRect(0, inner.top(), inner.left(), inner.height()),
        QRect(inner.right() + 1, inner.top(), whole.width() - inner.right() - 1, inner.height()) };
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

QList<RegionOutlineInk::PaintedBand> RegionOutlineInk::paintedBands() const
{
    // Only the margin is painted: an image of the whole frame costs tens of milliseconds for a
    // screen-sized area, nearly all of it spent on the empty hole.
    QList<PaintedBand> painted;
    for (const QRect &band : bands()) {
        if (band.isEmpty())
            continue;
        QImage pixels(band.size(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
        {
            QPainter painter(&pixels);
            painter.translate(-band.topLeft());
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
