/*
 * Runs a captured image through optional steps, each a helper that takes the current image and
 * returns either a new one or, on failure, the one it was given. Since apply feeds each result to
 * the next step, one failed step does not stop the later ones.
 */
#include "FramewrightCore/Imaging/ScreenshotProcessing.h"

#include "FramewrightCore/Imaging/ImageRedraw.h"

#include <algorithm>
#include <cmath>

namespace {

QImage inSRGB(const QImage &image)
{
    QImage converted = image.convertToFormat(ImageRedraw::redrawFormat(image));
    if (converted.isNull())
        return image;
    if (!image.colorSpace().isValid()) {
        // An untagged capture is read as sRGB already: the redraw only names it.
        converted.setColorSpace(ImageRedraw::sRGBSpace());
        return converted;
    }
    if (image.colorSpace() == ImageRedraw::sRGBSpace())
        return converted;
    // Recomputes the pixel values for sRGB; setting the colour space alone would keep the numbers
    // and change the colours they stand for.
    converted.convertToColorSpace(ImageRedraw::sRGBSpace());
    return converted.isNull() ? image : converted;
}

int pointsFor(int pixels, qreal scale)
{
    // Halves round up and the floor of 1 keeps thin images from vanishing: 2881 pixels at scale 2
    // give 1441, and 1 pixel at scale 3 gives 1.
    return std::max(1, int(std::round(qreal(pixels) / scale)));
}

QImage atOnePixelPerPoint(const QImage &image, qreal scale)
{
    // Written as a negation so that a NaN scale also returns the image untouched.
    if (!(scale > 1))
        return image;
    const QSize size(pointsFor(image.width(), scale), pointsFor(image.height(), scale));
    QImage scaled = image.convertToFormat(ImageRedraw::redrawFormat(image))
                        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return image;
    scaled.setColorSpace(ImageRedraw::workingColorSpace(image));
    return scaled;
}

} // namespace

QImage ScreenshotProcessing::apply(const QImage &image, qreal scale) const
{
    QImage result = image;
    if (result.isNull())
        return result;
    if (convertToSRGB)
        result = inSRGB(result);
    if (retinaAt1x)
        result = atOnePixelPerPoint(result, scale);
    if (border) {
        // Without a frame the result of the earlier steps stands.
        if (auto withFrame = ImageRedraw::framed(result, borderGray))
            result = *withFrame;
    }
    return result;
}
