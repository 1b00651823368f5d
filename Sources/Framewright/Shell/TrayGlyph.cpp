#include "Framewright/Shell/TrayGlyph.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace TrayGlyph {
namespace {

// One corner bracket at (x, y) opening towards (dx, dy).
void addBracket(QPainterPath &path, qreal x, qreal y, qreal dx, qreal dy)
{
    path.moveTo(x, y + 4.5 * dy);
    path.lineTo(x, y + 2 * dy);
    path.cubicTo(QPointF(x, y), QPointF(x, y), QPointF(x + 2 * dx, y));
    path.lineTo(x + 4.5 * dx, y);
}

} // namespace

QImage draw(bool updateReady, qreal ratio)
{
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is written with y growing upwards, origin at the bottom left: flip once here.
    painter.translate(0, side);
    painter.scale(1, -1);

    const QRectF r(0, 0, side, side);
    const QRectF f = r.adjusted(2, 2, -2, -2);
    QPainterPath frame;
    addBracket(frame, f.left(), f.bottom(), 1, -1); // top-left: y grows upwards, so bottom() is maxY
    addBracket(frame, f.left(), f.top(), 1, 1);
    addBracket(frame, f.right(), f.top(), -1, 1);
    if (updateReady) {
        frame.moveTo(f.right(), 9.4);
        frame.lineTo(f.right(), 10.2);
        frame.moveTo(9.6, f.bottom());
        frame.lineTo(10.4, f.bottom());
    } else {
        addBracket(frame, f.right(), f.bottom(), -1, -1);
    }
    const QColor ink = Qt::black;
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);

    if (updateReady) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QRectF(12, 12, 6, 6));
    }

    // The face, turned 7 degrees counter-clockwise about the centre.
    painter.save();
    painter.translate(r.center());
    painter.rotate(7);
    painter.translate(-r.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QRectF(6.25, 9.45, 2.1, 2.1));
    painter.setBrush(Qt::NoBrush);
    QPainterPath closedEye;
    closedEye.moveTo(9.8, 10.1);
    closedEye.quadTo(10.75, 11.4, 11.7, 10.1);
    painter.setPen(QPen(ink, 1.1, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(closedEye);
    QPainterPath smile;
    smile.moveTo(6.5, 8.0);
    smile.quadTo(9.2, 5.4, 11.6, 8.4);
    painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(smile);
    painter.restore();
    return image;
}

const QImage &plain()
{
    static const QImage glyph = draw(false, 2.0);
    return glyph;
}

const QImage &withDot()
{
    static const QImage glyph = draw(true, 2.0);
    return glyph;
}

QString accessibleDescription(bool updateReady)
{
    return updateReady ? QStringLiteral("Lumatrope, update ready") : QStringLiteral("Lumatrope");
}

QPixmap tinted(const QImage &glyph, const QColor &color)
{
    QImage image = glyph.copy();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, side, side), color);
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap haloed(const QImage &glyph)
{
    const qreal ratio = glyph.devicePixelRatio();
    QImage edge = tinted(glyph, haloEdge).toImage();
    edge.setDevicePixelRatio(ratio);
    QImage image(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The halo: the glyph in the edge colour, stamped around a circle of one point's radius (the
    // strokes stay inside the 2-point margin, so nothing is cut at the border).
    constexpr qreal radius = 1.0;
    constexpr int steps = 16;
    for (int i = 0; i < steps; ++i) {
        const qreal angle = 2 * M_PI * i / steps;
        painter.drawImage(QPointF(radius * std::cos(angle), radius * std::sin(angle)), edge);
    }
    painter.drawImage(QPointF(0, 0), edge);
    QImage ink = tinted(glyph, haloInk).toImage();
    ink.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), ink);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace TrayGlyph
