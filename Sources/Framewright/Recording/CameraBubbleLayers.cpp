#include "Framewright/Recording/CameraBubbleLayers.h"

#include <QPainter>

#include <algorithm>

namespace {

// x × a / 255 for each of a premultiplied pixel's four channels, rounded as the raster engine does,
// so that a picture finished here matches one the view paints.
quint32 byteMultiply(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

quint32 sourceOver(quint32 destination, quint32 source)
{
    return source + byteMultiply(destination, 255 - qAlpha(source));
}

} // namespace

CameraBubbleLayers::CameraBubbleLayers(
    QSize size, qreal pixelRatio, double radiusShare, double rimWidth, std::optional<QColor> surround)
    : m_pixelSize((QSizeF(size) * pixelRatio).toSize()), m_pixelRatio(pixelRatio), m_translucent(!surround)
{
    if (m_pixelSize.isEmpty())
        return;
    const auto layer = [&] {
        QImage image(m_pixelSize, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::transparent);
        return image;
    };
    // A bubble without rounding (the camera filling the area) is its whole rectangle: nothing to cut.
    if (radiusShare > 0) {
        m_cut = layer();
        QPainter painter(&m_cut);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outlinePath(size, radiusShare), Qt::black);
    }
    if (!m_cut.isNull() && surround) {
        QImage outside = layer();
        outside.fill(*surround);
        QPainter painter(&outside);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(QPointF(), m_cut);
        painter.end();
        m_cut = outside;
    }
    if (rimWidth > 0) {
        m_rim = layer();
        QPainter painter(&m_rim);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.94), rimWidth));
        painter.setBrush(Qt::NoBrush);
        const double inset = rimWidth / 2;
        const QRectF bounds = QRectF(QPointF(), QSizeF(size)).adjusted(inset, inset, -inset, -inset);
        const double radius = std::max(0.0, radiusShare * size.width() - inset);
        painter.drawRoundedRect(bounds, radius, radius);
    }
    // A pixel is left as it is where the shape covers it fully (a translucent window's cut is opaque
    // there, an opaque window's surround clear) and the rim does not reach.
    const auto untouched = [&](int x, int y) {
        if (!m_cut.isNull()) {
            const int alpha = qAlpha(reinterpret_cast<const QRgb *>(m_cut.constScanLine(y))[x]);
            if (alpha != (m_translucent ? 255 : 0))
                return false;
        }
        return m_rim.isNull() || qAlpha(reinterpret_cast<const QRgb *>(m_rim.constScanLine(y))[x]) == 0;
    };
    if (m_cut.isNull() && m_rim.isNull()) {
        m_untouched.assign(std::size_t(m_pixelSize.height()), { 0, m_pixelSize.width() });
        return;
    }
    m_untouched.assign(std::size_t(m_pixelSize.height()), { 0, 0 });
    for (int y = 0; y < m_pixelSize.height(); ++y) {
        const int middle = m_pixelSize.width() / 2;
        if (!untouched(middle, y))
            continue;
        int first = middle;
        int last = middle + 1;
        while (first > 0 && untouched(first - 1, y))
            --first;
        while (last < m_pixelSize.width() && untouched(last, y))
            ++last;
        m_untouched[std::size_t(y)] = { first, last };
    }
}

QPainterPath CameraBubbleLayers::outlinePath(const QSizeF &size, double radiusShare)
{
    QPainterPath path;
    const QRectF bounds(QPointF(), size);
    const double radius = radiusShare * bounds.width();
    if (radius <= 0)
        path.addRect(bounds);
    else
        path.addRoundedRect(bounds, radius, radius);
    return path;
}

void CameraBubbleLayers::paint(QPainter &painter) const
{
    painter.save();
    if (!m_cut.isNull()) {
        painter.setCompositionMode(
            m_translucent ? QPainter::CompositionMode_DestinationIn : QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPointF(), m_cut);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!m_rim.isNull())
        painter.drawImage(QPointF(), m_rim);
    painter.restore();
}

QImage CameraBubbleLayers::finished(QImage picture) const
{
    if (picture.size() != m_pixelSize)
        return {};
    // An opaque picture's pixels are premultiplied as they are.
    if (picture.format() == QImage::Format_RGB32)
        picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    else
        picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(m_pixelRatio);
    // The same two steps as paint(), pixel by pixel, over the pixels the layers change only: this
    // runs on the camera's thread for every frame.
    const auto layerRow = [](const QImage &layer, int y) {
        return layer.isNull() ? nullptr : reinterpret_cast<const quint32 *>(layer.constScanLine(y));
    };
    const auto finish = [&](quint32 &pixel, const quint32 *cut, const quint32 *rim, int x) {
        if (cut)
            pixel = m_translucent ? byteMultiply(pixel, qAlpha(cut[x])) : sourceOver(pixel, cut[x]);
        if (rim)
            pixel = sourceOver(pixel, rim[x]);
    };
    for (int y = 0; y < m_pixelSize.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(picture.scanLine(y));
        const quint32 *cut = layerRow(m_cut, y);
        const quint32 *rim = layerRow(m_rim, y);
        const auto [first, last] = m_untouched[std::size_t(y)];
        for (int x = 0; x < first; ++x)
            finish(row[x], cut, rim, x);
        for (int x = std::max(first, last); x < m_pixelSize.width(); ++x)
            finish(row[x], cut, rim, x);
    }
    return picture;
}
