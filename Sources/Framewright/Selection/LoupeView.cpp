/*
 * Paints a round magnifier from an image and a pixel position that the owner hands in. `show`
 * stores both and asks for a repaint, and `paintEvent` draws from the stored pair, back to front:
 * shadow, rim, magnified pixels, grid, centre frame. Every layer is placed from `lens()`, so the
 * parts stay aligned with each other.
 */
#include "Framewright/Selection/LoupeView.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor gray(qreal white, qreal alpha)
{
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

} // namespace

LoupeView::LoupeView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
}

QRectF LoupeView::lens()
{
    const qreal origin = (side - lensDiameter) / 2.0;
    return QRectF(origin, origin, lensDiameter, lensDiameter);
}

// Shares its name with QWidget::show() but only stores and repaints; it does not make the widget
// visible.
void LoupeView::show(const QImage &image, const QPoint &pixel)
{
    if (image.cacheKey() == m_image.cacheKey() && pixel == m_pixel)
        return;
    m_image = image;
    m_pixel = pixel;
    update();
}

void LoupeView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF c = lens();
    // `a` and `b` are the top-left corner of the centre cell: the lens starts at 44, so 44 + 52 =
    // 96, and the 8-point cell spans 96 to 104 around the view's middle at 100.
    const qreal a = c.x() + 52;
    const qreal b = c.y() + 52;

    // The rim with its shadow (12 points down, blurred), then a hairline around it.
    for (int i = 6; i >= 1; --i) {
        const qreal grow = 3 + i * 2.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(gray(0, 0.35 / 8));
        painter.drawEllipse(c.adjusted(-grow, -grow, grow, grow).translated(0, 12));
    }
    painter.setBrush(gray(1, 0.95));
    painter.drawEllipse(c.adjusted(-3, -3, 3, 3));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(gray(0, 0.25), 0.5));
    painter.drawEllipse(c.adjusted(-3.25, -3.25, 3.25, 3.25));

    painter.save();
    QPainterPath clip;
    clip.addEllipse(c);
    painter.setClipPath(clip);
    painter.fillRect(c, Qt::black);
    // Near an image edge the source shrinks, and the target shifts with it so pixels keep their
    // cells. For pixel (0, 0) the source is 9 × 9 from (0, 0), drawn from the centre cell onward,
    // and the rest stays black.
    const QRect source = QRect(m_pixel.x() - reach, m_pixel.y() - reach, 2 * reach + 1, 2 * reach + 1)
                             .intersected(QRect(QPoint(0, 0), m_image.size()));
    if (!source.isEmpty()) {
        const QRectF target(a + (source.x() - m_pixel.x()) * cell, b + (source.y() - m_pixel.y()) * cell,
            source.width() * cell, source.height() * cell);
        // Smoothing would blur neighbouring pixels into each other; without it each one fills a
        // plain square.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, m_image, source);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int k = -64; k <= 64; k += 8) {
        painter.fillRect(QRectF(a + k, c.y(), 1, lensDiameter), gray(0, 0.09));
        painter.fillRect(QRectF(c.x(), b + k, lensDiameter, 1), gray(0, 0.09));
    }
    painter.restore();

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const QRectF centre(a, b, cell, cell);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(centre.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(centre.adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setPen(QPen(gray(1, 0.95), 3));
    painter.drawEllipse(c.adjusted(-1.5, -1.5, 1.5, 1.5));
}
