#include "Framewright/Recording/CameraBubbleView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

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
    updateMask();
    update();
}

void CameraBubbleView::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

QPainterPath CameraBubbleView::outlinePath() const
{
    QPainterPath path;
    const QRectF bounds = rect();
    const double radius = m_radiusShare * bounds.width();
    if (radius <= 0)
        path.addRect(bounds);
    else
        path.addRoundedRect(bounds, radius, radius);
    return path;
}

void CameraBubbleView::updateMask()
{
    // Without a compositor the corners outside the shape would show black: the window is cut to it.
    QWidget *top = window();
    if (!top || top->testAttribute(Qt::WA_TranslucentBackground))
        return;
    top->setMask(QRegion(outlinePath().toFillPolygon().toPolygon()));
}

void CameraBubbleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath path = outlinePath();
    painter.setClipPath(path);
    if (m_picture.isNull())
        painter.fillRect(rect(), QColor(28, 28, 30));
    else
        painter.drawImage(QRectF(rect()), m_picture);
    painter.setClipping(false);
    if (m_rimWidth > 0) {
        QPen rim(QColor::fromRgbF(1, 1, 1, 0.94), m_rimWidth);
        painter.setPen(rim);
        painter.setBrush(Qt::NoBrush);
        const double inset = m_rimWidth / 2;
        const QRectF bounds = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const double radius = std::max(0.0, m_radiusShare * width() - inset);
        painter.drawRoundedRect(bounds, radius, radius);
    }
}

void CameraBubbleView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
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
