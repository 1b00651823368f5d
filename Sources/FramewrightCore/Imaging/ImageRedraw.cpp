/*
 * Redraws start from canvasFor, which allocates a bitmap, gives it the source's colour space and
 * clears it; onWhite and framed then fill it and paint the source on top. A failed allocation ends
 * both before a painter is opened.
 */
#include "FramewrightCore/Imaging/ImageRedraw.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ImageRedraw {

const QColorSpace &sRGBSpace()
{
    static const QColorSpace space(QColorSpace::SRgb);
    return space;
}

QColorSpace workingColorSpace(const QImage &image)
{
    const QColorSpace own = image.colorSpace();
    return own.isValid() ? own : sRGBSpace();
}

QImage::Format redrawFormat(const QImage &image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

QImage canvasFor(const QImage &source, const QSize &size, QImage::Format format)
{
    QImage canvas(size, format);
    if (canvas.isNull())
        return canvas;
    canvas.setColorSpace(workingColorSpace(source));
    // A new QImage holds uninitialised memory, so this fill gives the pixels a defined value.
    canvas.fill(Qt::transparent);
    return canvas;
}

std::optional<QImage> onWhite(const QImage &image)
{
    QImage canvas = canvasFor(image, image.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return std::nullopt;
    // The painter's default mode blends over this fill, so black at alpha 128 ends up a mid gray
    // near 127.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QRectF(canvas.rect()), image, QRectF(image.rect()));
    painter.end();
    return canvas;
}

std::optional<QImage> framed(const QImage &image, qreal gray)
{
    QImage canvas = canvasFor(image, image.size() + QSize(2, 2), redrawFormat(image));
    if (canvas.isNull())
        return std::nullopt;
    // NaN is tested first because std::clamp would pass it through; it becomes black.
    const float level = std::isnan(gray) ? 0.0f : float(std::clamp(gray, 0.0, 1.0));
    canvas.fill(QColor::fromRgbF(level, level, level));
    QPainter painter(&canvas);
    // Replacing the inner pixels is clearing them and drawing the image over the cleared area.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The target starts at (1, 1) and keeps the image's size, so pixels are copied unscaled and a
    // 100 × 50 image sits in a 102 × 52 canvas.
    painter.drawImage(QRectF(1, 1, image.width(), image.height()), image, QRectF(image.rect()));
    painter.end();
    return canvas;
}

} // namespace ImageRedraw
