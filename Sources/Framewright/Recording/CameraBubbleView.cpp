#include "Framewright/Recording/CameraBubbleView.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CameraBubbleView::CameraBubbleView(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CameraBubbleView::setOutline(double radiusShare, double rimWidth)
{
    if (radiusShare == m_radiusShare && rimWidth == m_rimWidth)
        return;
    m_radiusShare = radiusShare;
    m_rimWidth = rimWidth;
    buildLayers();
    updateMask();
    update();
}

void CameraBubbleView::setPicture(const QImage &picture, bool onScreen)
{
    m_picture = picture;
    if (!onScreen)
        update();
}

void CameraBubbleView::updateMask()
{
    // Without a compositor the corners outside the shape would show black: the window is cut to it.
    // Reshaping the window costs the X server a round of work, so it happens only when the shape changes.
    QWidget *top = window();
    if (!top || top->testAttribute(Qt::WA_TranslucentBackground))
        return;
    const QRegion mask(CameraBubbleLayers::outlinePath(size(), m_radiusShare).toFillPolygon().toPolygon());
    if (top->mask() != mask)
        top->setMask(mask);
}

QSize CameraBubbleView::pixelSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void CameraBubbleView::buildLayers()
{
    // An opaque window shows its background where the shape does not cover.
    const QWidget *top = window();
    std::optional<QColor> surround;
    if (top && !top->testAttribute(Qt::WA_TranslucentBackground))
        surround = top->palette().color(top->backgroundRole());
    m_layers = CameraBubbleLayers(size(), devicePixelRatioF(), m_radiusShare, m_rimWidth, surround);
    Q_EMIT layersChanged();
}

void CameraBubbleView::paintEvent(QPaintEvent *)
{
    if (m_layers.pixelSize() != pixelSize())
        buildLayers();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // While the bubble changes size, the pictures of the old size are stretched until the camera
    // delivers the new one.
    if (!m_picture.isNull() && m_picture.size() != pixelSize())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_picture.isNull())
        painter.fillRect(rect(), QColor(28, 28, 30));
    else
        painter.drawImage(QRectF(rect()), m_picture);
    if (m_picture.isNull() || !m_picture.hasAlphaChannel())
        m_layers.paint(painter);
}

void CameraBubbleView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    buildLayers();
    updateMask();
}

void CameraBubbleView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_start = m_last = event->globalPosition();
    m_dragged = false;
    setCursor(Qt::ClosedHandCursor);
}

void CameraBubbleView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_start || !m_last)
        return;
    const QPointF at = event->globalPosition();
    if (!m_dragged) {
        const QPointF moved = at - *m_start;
        if (std::hypot(moved.x(), moved.y()) <= clickSlop) {
            m_last = at;
            return;
        }
        m_dragged = true;
    }
    const QPointF delta = at - *m_last;
    m_last = at;
    Q_EMIT dragged(delta);
}

void CameraBubbleView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_start)
        return;
    setCursor(Qt::OpenHandCursor);
    m_start.reset();
    m_last.reset();
    if (!m_dragged)
        Q_EMIT clicked();
}
