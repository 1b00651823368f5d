/*
 * Turns a box in image points into a cover picture and later pastes such covers into a full image.
 * The patch function snaps the box to whole pixels through pixelRect, paints or filters that area,
 * and stores the snapped bounds divided by the scale. The apply function multiplies by the scale
 * again, so both calls need the same scale for a cover to land on its own pixels unstretched.
 */
#include "FramewrightPixels/Redaction/EditorRedaction.h"

#include "FramewrightPixels/Redaction/RedactionFilters.h"

#include <QColorSpace>
#include <QPainter>

#include <cmath>

namespace EditorRedaction {

namespace {

// Products like 0.1 × 30 land a hair beside a whole number; such a hair is not a pixel.
constexpr double wholeTolerance = 1e-6;

QColorSpace outputColorSpace(const QImage &image)
{
    return image.colorSpace().isValid() ? image.colorSpace() : QColorSpace(QColorSpace::SRgb);
}

int roundedPixel(double value)
{
    return int(std::round(value));
}

} // namespace

QRect pixelRect(const QRectF &rect, double scale, const QImage &image)
{
    const QRectF r = rect.normalized();
    // Edges round outwards so a partly touched pixel counts whole: at scale 2, x from 1.25 to 3.25
    // becomes 2.5 to 6.5, then pixels 2 up to 7, a width of 5.
    const double left = std::floor(r.left() * scale + wholeTolerance);
    const double top = std::floor(r.top() * scale + wholeTolerance);
    const double right = std::ceil(r.right() * scale - wholeTolerance);
    const double bottom = std::ceil(r.bottom() * scale - wholeTolerance);
    const double x0 = std::max(left, 0.0);
    const double y0 = std::max(top, 0.0);
    const double x1 = std::min(right, double(image.width()));
    const double y1 = std::min(bottom, double(image.height()));
    // The negated comparisons also catch NaN edges. Clamping to the image before the int casts
    // keeps huge rectangles from overflowing them.
    if (!(x1 > x0) || !(y1 > y0))
        return {};
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

std::optional<QImage> bitmap(int width, int height, const QImage &like)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return std::nullopt;
    result.fill(Qt::transparent);
    result.setColorSpace(outputColorSpace(like));
    return result;
}

std::optional<RedactionPatch> patch(const QImage &source, const QRectF &rect, double scale, EditorRedactionMode mode)
{
    if (source.isNull() || !(scale > 0))
        return std::nullopt;
    const QRect pixels = pixelRect(rect, scale, source);
    if (pixels.width() < 1 || pixels.height() < 1)
        return std::nullopt;

    std::optional<QImage> picture;
    switch (mode) {
    case EditorRedactionMode::solid:
        picture = bitmap(pixels.width(), pixels.height(), source);
        if (picture)
            picture->fill(Qt::black);
        break;
    case EditorRedactionMode::pixelate:
    case EditorRedactionMode::blur: {
        // The filters receive only the covered pixels, so colours outside the box cannot enter the
        // cover.
        QImage area = source.copy(pixels);
        if (area.isNull())
            return std::nullopt;
        area.setColorSpace(outputColorSpace(source));
        picture = mode == EditorRedactionMode::pixelate ? RedactionFilters::pixelated(area, 12.0 * scale)
                                                        : RedactionFilters::blurred(area, scale);
        break;
    }
    }
    if (!picture)
        return std::nullopt;
    // These are the snapped bounds, not the requested ones: pixels 2 up to 7 at scale 2 give x
    // from 1 to 3.5.
    const QRectF covered(pixels.x() / scale, pixels.y() / scale, pixels.width() / scale, pixels.height() / scale);
    return RedactionPatch { *picture, covered };
}

std::optional<QImage> apply(const QList<RedactionPatch> &patches, const QImage &source, double scale)
{
    if (patches.isEmpty())
        return source;
    if (source.isNull())
        return std::nullopt;
    QImage result = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return std::nullopt;
    // Setting the colour space labels the pixels without converting their values.
    result.setColorSpace(outputColorSpace(source));
    QPainter painter(&result);
    // A patch replaces what lies under it, alpha included, pixel for pixel.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const RedactionPatch &patch : patches) {
        // Rounding undoes the small error of dividing and multiplying by the scale; 6.9999999 must
        // become 7, where truncation would lose a column.
        const int x0 = roundedPixel(patch.rect.left() * scale);
        const int x1 = roundedPixel(patch.rect.right() * scale);
        const int y0 = roundedPixel(patch.rect.top() * scale);
        const int y1 = roundedPixel(patch.rect.bottom() * scale);
        // An empty patch is skipped and the remaining ones are still pasted.
        if (x1 <= x0 || y1 <= y0 || patch.image.isNull())
            continue;
        painter.drawImage(QRect(x0, y0, x1 - x0, y1 - y0), patch.image);
    }
    painter.end();
    return result;
}

} // namespace EditorRedaction
