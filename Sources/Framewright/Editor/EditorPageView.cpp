/*
 * Paints the background, the page's shadow and edge, and the picture into the page rectangle. The
 * setters only record a change and ask for a repaint; the pixmaps are made during painting, when
 * they are first needed. A page that needs no more device pixels than the picture has is drawn
 * from a copy scaled to its exact size, and a larger one from the full pixmap, scaled as it is
 * drawn.
 */
#include "Framewright/Editor/EditorPageView.h"

#include "Framewright/Design/Theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

EditorPageView::EditorPageView(QWidget *parent) : QWidget(parent)
{
    // Qt does not clear the background for an opaque widget, so paintEvent must fill the whole
    // exposed rectangle before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EditorPageView::setPicture(const QImage &picture)
{
    // Copies of a QImage that share their data have the same cache key, so setting an unchanged
    // picture costs no repaint.
    if (picture.cacheKey() == m_picture.cacheKey())
        return;
    m_picture = picture;
    // m_full carries no key of its own, so without this reset the old picture would go on being
    // drawn when enlarged.
    m_full = QPixmap();
    m_scaled = QPixmap();
    update();
}

void EditorPageView::setPageRect(const QRect &rect)
{
    if (rect == m_pageRect)
        return;
    m_pageRect = rect;
    update();
}

void EditorPageView::setShowsPixels(bool showsPixels)
{
    if (showsPixels == m_showsPixels)
        return;
    m_showsPixels = showsPixels;
    update();
}

const QPixmap &EditorPageView::scaledPixmap()
{
    const qreal ratio = devicePixelRatioF();
    // The size is in device pixels: a page 300 points wide at a ratio of 1.5 needs 450.
    const QSize size(int(std::round(m_pageRect.width() * ratio)), int(std::round(m_pageRect.height() * ratio)));
    if (m_scaled.isNull() || m_scaledKey != m_picture.cacheKey() || m_scaledSize != size
        || m_scaledSharp != m_showsPixels) {
        const Qt::TransformationMode mode = m_showsPixels ? Qt::FastTransformation : Qt::SmoothTransformation;
        m_scaled = QPixmap::fromImage(m_picture.scaled(size, Qt::IgnoreAspectRatio, mode));
        // With the ratio set, the 450 pixels of that example are drawn 300 points wide again.
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledKey = m_picture.cacheKey();
        m_scaledSize = size;
        m_scaledSharp = m_showsPixels;
    }
    return m_scaled;
}

void EditorPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::raised().resolve(palette()));
    if (m_pageRect.isEmpty() || m_picture.isNull())
        return;

    // A soft shadow falling 16 points below the page, faded out over about 22 points. It is painted
    // only around the page: under it nothing would show, and a drag repaints the page often.
    const QRectF page = QRectF(m_pageRect);
    // Empty when the exposed part lies wholly inside the page, and then the shadow and the edge
    // are skipped.
    const QRegion around = QRegion(event->rect()).subtracted(QRegion(m_pageRect));
    if (!around.isEmpty()) {
        painter.save();
        painter.setClipRegion(around);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr int layers = 11;
        // Eleven faint layers add up where they overlap, with spreads from 22 down to 2 points, so
        // the shadow is darkest near the page. Each has an alpha of 3, from 255 * 0.14 / 11 = 3.2
        // rounded.
        for (int i = layers; i >= 1; --i) {
            const double spread = 22.0 * i / layers;
            QPainterPath path;
            path.addRoundedRect(page.adjusted(-spread, -spread + 16, spread, spread + 16), spread, spread);
            painter.fillPath(path, QColor(0, 0, 0, int(std::round(255 * 0.14 / layers))));
        }
        // The hairline edge of the page.
        painter.setPen(QPen(QColor(0, 0, 0, 71), 1));
        painter.setBrush(Qt::NoBrush);
        // Moved out by half a point, the one-point line lies just outside the page and covers none
        // of the picture.
        painter.drawRect(page.adjusted(-0.5, -0.5, 0.5, 0.5));
        painter.restore();
    }

    const qreal ratio = devicePixelRatioF();
    // Compared in device pixels: at a ratio of 2, a page 400 points wide needs 800, so a picture
    // of 1000 pixels shrinks, while a page of 600 points needs 1200 and takes the path for
    // enlarging. Both directions must fit.
    const bool shrinks
        = m_pageRect.width() * ratio <= m_picture.width() && m_pageRect.height() * ratio <= m_picture.height();
    if (shrinks) {
        painter.drawPixmap(m_pageRect.topLeft(), scaledPixmap());
        return;
    }
    if (m_full.isNull() || m_full.cacheKey() == 0)
        m_full = QPixmap::fromImage(m_picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !m_showsPixels);
    // The clip limits the scaling to the exposed part of the page, which keeps small repaints
    // cheap at high zoom.
    painter.setClipRect(event->rect().intersected(m_pageRect));
    painter.drawPixmap(page, m_full, QRectF(m_full.rect()));
}
