#include "Framewright/Capture/GrabbedImage.h"

namespace GrabbedImage {

QImage atSize(const QImage &image, const QSize &pixels)
{
    if (image.size() == pixels)
        return image;
    return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage owned(const GrabResult &grab, const QSize &pixels)
{
    QImage image = atSize(grab.image, pixels);
    // A resampled grab has its own pixels already.
    if (grab.sharedBuffer && image.constBits() == grab.image.constBits())
        image = image.copy();
    return image;
}

} // namespace GrabbedImage
