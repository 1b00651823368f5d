/*
 * Produces the bytes of a picture file in memory. data sends each image format to its own encoder,
 * pdfData paints the picture onto a single PDF page, and saveAsData chooses between the two. Null
 * images are turned away first, and empty output becomes no value, so a caller never receives an
 * empty file as a success.
 */
#include "FramewrightCore/Imaging/ImageEncoder.h"

#include "FramewrightCore/Imaging/HeifWriter.h"
#include "FramewrightCore/Imaging/ImageRedraw.h"
#include "FramewrightCore/Imaging/PngWriter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

// NaN is replaced first because it would pass through the clamp, and converting it to int is
// undefined. 0.9 gives 90 and 1.7 gives 100.
int percent(double quality)
{
    if (std::isnan(quality))
        quality = ImageEncoder::saveAsQuality;
    return int(std::round(std::clamp(quality, 0.0, 1.0) * 100));
}

std::optional<QByteArray> jpegData(const QImage &image, double quality)
{
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        if (auto flattened = ImageRedraw::onWhite(image))
            opaque = *flattened;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(percent(quality));
    if (!writer.write(opaque) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// PngWriter and HeifWriter return plain arrays; this turns an empty one into the absent value that
// data promises.
std::optional<QByteArray> nonEmpty(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

namespace ImageEncoder {

std::optional<QByteArray> data(const QImage &image, ImageFormat format, double quality)
{
    if (image.isNull())
        return std::nullopt;
    switch (format) {
    case ImageFormat::png:
        return nonEmpty(PngWriter::encode(image));
    case ImageFormat::jpeg:
        return jpegData(image, quality);
    case ImageFormat::heic:
        return nonEmpty(HeifWriter::encode(image, percent(quality)));
    }
    // Reaching this is undefined behaviour, so a new format needs its own case above.
    Q_UNREACHABLE();
}

std::optional<QByteArray> pdfData(const QImage &image, qreal pixelsPerPoint)
{
    if (image.isNull())
        return std::nullopt;
    // NaN fails the comparison too, so it ends up as 0.01 along with zero and negatives. At 2
    // pixels per point, an 800-pixel width makes a 400-point page.
    const qreal divisor = pixelsPerPoint > 0.01 ? pixelsPerPoint : 0.01;
    const QSizeF page(image.width() / divisor, image.height() / divisor);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("Lumatrope"));
    writer.setResolution(72); // one device unit per PDF point
    // ExactMatch keeps the computed size instead of snapping to a standard paper size close to it.
    const QPageSize pageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch);
    if (!writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF())))
        return std::nullopt;
    QPainter painter;
    if (!painter.begin(&writer))
        return std::nullopt;
    // Without this Qt embeds pictures as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // Qt writes the media box in whole points; the picture covers the page it actually wrote.
    const QRectF pageRect(QPointF(0, 0), writer.pageLayout().fullRectPoints().size());
    painter.drawImage(pageRect, image, QRectF(image.rect()));
    // The PDF is completed by end, so bytes is not a whole file before it.
    if (!painter.end() || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> saveAsData(const QImage &image, SaveAsFormat format, qreal pixelsPerPoint)
{
    // Only PDF has no image format, so pixelsPerPoint has no effect on the other formats.
    if (const auto imageFormat = SaveAsFormats::imageFormat(format))
        return data(image, *imageFormat, saveAsQuality);
    return pdfData(image, pixelsPerPoint);
}

} // namespace ImageEncoder
