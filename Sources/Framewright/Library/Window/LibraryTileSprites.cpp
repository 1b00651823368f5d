#include "Framewright/Library/Window/LibraryTileSprites.h"

#include <cmath>

namespace {

// Far beyond any screen; keeps the rounding to whole pixels inside int.
constexpr qreal farthest = 1e8;

} // namespace

LibraryTileSprites::LibraryTileSprites(qsizetype byteLimit) : m_images(byteLimit)
{ }

std::optional<LibraryTileSprites::Placement> LibraryTileSprites::place(
    const QTransform &deviceTransform, const QRectF &bounds)
{
    if (deviceTransform.type() > QTransform::TxScale || !bounds.isValid())
        return std::nullopt;
    const qreal scale = deviceTransform.m11();
    if (!(scale > 0) || deviceTransform.m22() != scale)
        return std::nullopt;
    const QRectF mapped = deviceTransform.mapRect(bounds);
    for (const qreal edge : { mapped.left(), mapped.top(), mapped.right(), mapped.bottom() }) {
        if (!std::isfinite(edge) || std::abs(edge) > farthest)
            return std::nullopt;
    }
    const int left = int(std::floor(mapped.left()));
    const int top = int(std::floor(mapped.top()));
    const int right = int(std::ceil(mapped.right()));
    const int bottom = int(std::ceil(mapped.bottom()));
    if (right <= left || bottom <= top)
        return std::nullopt;
    Placement placement;
    placement.device = QRect(left, top, right - left, bottom - top);
    placement.phase = mapped.topLeft() - QPointF(left, top);
    placement.scale = scale;
    return placement;
}

std::optional<QImage> LibraryTileSprites::lookUp(const QString &name, const QRectF &bounds, const Placement &placement)
{
    if (const QImage *image = m_images.object(Key { name, bounds.size(), placement.phase, placement.scale }))
        return *image;
    return std::nullopt;
}

QImage LibraryTileSprites::blank(const Placement &placement) const
{
    QImage image(placement.device.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void LibraryTileSprites::prepare(QPainter &sprite, const QPainter &painter, const Placement &placement)
{
    // The piece is painted in the painter's own device pixels, shifted so that its first pixel is the
    // image's.
    sprite.setRenderHints(painter.renderHints());
    sprite.setFont(painter.font());
    sprite.setPen(painter.pen());
    sprite.setBrush(painter.brush());
    sprite.setTransform(
        painter.deviceTransform() * QTransform::fromTranslate(-placement.device.left(), -placement.device.top()));
}

void LibraryTileSprites::keep(const QString &name, const QRectF &bounds, const Placement &placement, QImage &image)
{
    image.setDevicePixelRatio(placement.scale);
    // A piece larger than the whole cache is drawn all the same, only not kept.
    (void)m_images.insert(Key { name, bounds.size(), placement.phase, placement.scale }, new QImage(image),
        std::max<qsizetype>(image.sizeInBytes(), 1));
}

void LibraryTileSprites::blit(QPainter &painter, const Placement &placement, const QImage &image)
{
    // Whole device pixels: the copy is neither scaled nor blended across pixels. Smooth transforms
    // would send even this plain copy through the engine's general path, helper threads and all.
    const QPainter::RenderHints hints = painter.renderHints();
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing, false);
    painter.drawImage(painter.deviceTransform().inverted().map(QPointF(placement.device.topLeft())), image);
    painter.setRenderHints(hints, true);
}
