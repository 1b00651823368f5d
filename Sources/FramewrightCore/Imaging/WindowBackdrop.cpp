/*
 * Places a window picture on a padded canvas over an image, a colour or nothing, and separately
 * finds the rectangle that holds an image's sufficiently opaque pixels. The two functions share no
 * state and report failure as an empty optional.
 */
#include "FramewrightCore/Imaging/WindowBackdrop.h"

#include "FramewrightCore/Imaging/ImageRedraw.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace WindowBackdrop {

std::optional<QImage> compose(
    const QImage &window, const QImage &background, const std::optional<QColor> &color, int padding)
{
    // Negative padding counts as zero. The 64-bit type lets the sums below exceed the int range
    // without overflowing, so the check can reject them.
    const qint64 p = std::max(padding, 0);
    const qint64 width = window.width() + 2 * p;
    const qint64 height = window.height() + 2 * p;
    if (window.isNull() || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return std::nullopt;
    QImage canvas = ImageRedraw::canvasFor(window, QSize(int(width), int(height)), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!background.isNull()) {
        // The larger ratio makes the background cover the canvas in both directions. A 500 × 200
        // background on a 1000 × 800 canvas gets max(2, 4) = 4, is drawn at 2000 × 800 from x =
        // -500, and loses 500 pixels on either side to clipping.
        const qreal factor = std::max(qreal(width) / background.width(), qreal(height) / background.height());
        const QSizeF drawn(background.width() * factor, background.height() * factor);
        const QRectF target(QPointF((width - drawn.width()) / 2, (height - drawn.height()) / 2), drawn);
        painter.drawImage(target, background, QRectF(background.rect()));
    } else if (color) {
        painter.fillRect(canvas.rect(), *color);
    }
    // Drawn last and blended, so translucent window pixels let the backdrop show through; with
    // neither background nor colour they stay over transparency.
    painter.drawImage(QRectF(p, p, window.width(), window.height()), window, QRectF(window.rect()));
    painter.end();
    return canvas;
}

std::optional<QRect> bounds(const QImage &image, quint8 minimumAlpha)
{
    if (image.width() < 1 || image.height() < 1)
        return std::nullopt;
    if (!image.hasAlphaChannel())
        return image.rect(); // every pixel is opaque
    QImage pixels = image;
    const QImage::Format format = image.format();
    // Both accepted formats can be read as QRgb with the same alpha value, so they need no
    // conversion.
    if (format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;
    // The minimums start past the last pixel and the maximums before the first, so the first match
    // sets all four; maxX still at -1 means nothing matched.
    int minX = pixels.width(), minY = pixels.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) >= minimumAlpha) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                // Rows are visited top to bottom, so the latest match is already the largest y.
                maxY = y;
            }
        }
    }
    if (maxX < 0)
        return std::nullopt;
    // Both ends are inclusive, hence the + 1: columns 3 to 7 are 5 wide.
    return QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

} // namespace WindowBackdrop
