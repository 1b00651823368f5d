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
    m_layersValid = false;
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
    // Reshaping the window costs the X server a round of work, so it happens only when the shape changes.
    QWidget *top = window();
    if (!top || top->testAttribute(Qt::WA_TranslucentBackground))
        return;
    const QRegion mask(outlinePath().toFillPolygon().toPolygon());
    if (top->mask() != mask)
        top->setMask(mask);
}

QSize CameraBubbleView::pixelSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void CameraBubbleView::buildLayers()
{
    m_layersValid = true;
    m_layersSize = pixelSize();
    const qreal ratio = devicePixelRatioF();
    const auto layer = [&] {
        QImage image(m_layersSize, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    // A bubble without rounding (the camera filling the area) is its whole rectangle: nothing to cut.
    m_cut = QImage();
    if (m_radiusShare > 0) {
        m_cut = layer();
        QPainter painter(&m_cut);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outlinePath(), Qt::black);
    }
    const QWidget *top = window();
    if (!m_cut.isNull() && top && !top->testAttribute(Qt::WA_TranslucentBackground)) {
        // An opaque window shows its background where the shape does not cover: the cut becomes
        // that background, faded in by how little the shape covers each pixel.
        QImage surround = layer();
        surround.fill(top->palette().color(top->backgroundRole()));
        QPainter painter(&surround);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(QPointF(), m_cut);
        painter.end();
        m_cut = surround;
    }
    m_rim = QImage();
    if (m_rimWidth > 0) {
        m_rim = layer();
        QPainter painter(&m_rim);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.94), m_rimWidth));
        painter.setBrush(Qt::NoBrush);
        const double inset = m_rimWidth / 2;
        const QRectF bounds = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const double radius = std::max(0.0, m_radiusShare * width() - inset);
        painter.drawRoundedRect(bounds, radius, radius);
    }
}

void CameraBubbleView::paintEvent(QPaintEvent *)
{
    // Painted once for each new picture: the picture comes at the pixel size of the bubble, so it is
    // copied as it is, and the shape and the rim are laid over it from images made beforehand.
    if (!m_layersValid || m_layersSize != pixelSize())
        buildLayers();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), QColor(28, 28, 30));
    } else {
        // While the bubble changes size, the pictures of the old size are stretched until the
        // camera delivers the new one.
        if (m_picture.size() != pixelSize())
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), m_picture);
    }
    if (!m_cut.isNull()) {
        const bool translucent = window()->testAttribute(Qt::WA_TranslucentBackground);
        painter.setCompositionMode(
            translucent ? QPainter::CompositionMode_DestinationIn : QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPointF(), m_cut);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!m_rim.isNull())
        painter.drawImage(QPointF(), m_rim);
}

void CameraBubbleView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layersValid = false;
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
