#include "FramewrightCore/Imaging/LayerImage.h"

#include "FramewrightCore/Imaging/ImageRedraw.h"

#include <algorithm>
#include <cmath>

namespace {

// The crop as a read-only view of the source's own rows: copying the crop of a tall capture costs
// the GUI thread over a hundred milliseconds. The view holds a reference to the source, which is
// dropped with the last copy of the view; writing to the view detaches it into a copy of its own.
QImage sharedCrop(const QImage &image, const QRect &crop)
{
    if (image.depth() < 8 || image.depth() % 8 != 0)
        return image.copy(crop);
    auto *source = new QImage(image);
    const uchar *first = source->constBits() + qsizetype(crop.y()) * source->bytesPerLine()
        + qsizetype(crop.x()) * (source->depth() / 8);
    QImage view(
        first, crop.width(), crop.height(), source->bytesPerLine(), source->format(),
        [](void *held) { delete static_cast<QImage *>(held); }, source);
    if (view.isNull()) {
        delete source;
        return image.copy(crop);
    }
    view.setColorTable(image.colorTable());
    view.setColorSpace(image.colorSpace());
    view.setDevicePixelRatio(image.devicePixelRatio());
    view.setDotsPerMeterX(image.dotsPerMeterX());
    view.setDotsPerMeterY(image.dotsPerMeterY());
    return view;
}

} // namespace

namespace LayerImage {

QImage fitting(const QImage &image, int maxSide)
{
    const int longer = std::max(image.width(), image.height());
    if (longer <= maxSide || maxSide < 1)
        return image;
    const double factor = double(maxSide) / double(longer);
    auto side = [&](int pixels) { return std::min(maxSide, std::max(1, int(std::round(pixels * factor)))); };
    const QImage scaled
        = image.convertToFormat(ImageRedraw::redrawFormat(image))
              .scaled(side(image.width()), side(image.height()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return image;
    QImage result = scaled;
    result.setColorSpace(ImageRedraw::workingColorSpace(image));
    return result;
}

QImage filling(qreal aspect, const QImage &image, int maxSide)
{
    const double width = image.width();
    const double height = image.height();
    QImage cropped = image;
    if (!image.isNull() && aspect > 0 && std::isfinite(aspect)) {
        double cropWidth = width;
        double cropHeight = height;
        if (aspect < width / height)
            cropWidth = aspect * height;
        else
            cropHeight = width / aspect;
        const QRect crop = QRect(int(std::round((width - cropWidth) * 0.5)),
            int(std::round((height - cropHeight) * 0.5)), int(std::round(cropWidth)), int(std::round(cropHeight)))
                               .intersected(image.rect());
        if (!crop.isEmpty() && crop != image.rect())
            cropped = sharedCrop(image, crop);
        if (cropped.isNull())
            cropped = image;
    }
    return fitting(cropped, maxSide);
}

} // namespace LayerImage
