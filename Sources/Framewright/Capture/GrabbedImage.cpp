#include "Framewright/Capture/GrabbedImage.h"

#include "Platform/Process/LargeImageMemory.h"

namespace GrabbedImage {

QImage atSize(const QImage &image, const QSize &pixels)
{
    if (image.size() == pixels)
        return image;
    return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage owned(const QImage &grab, const QSize &pixels)
{
    QImage image = atSize(grab, pixels);
    // A resampled grab has pixels of its own already.
    if (!image.isNull() && image.constBits() == grab.constBits())
        image = LargeImageMemory::copy(image);
    return image;
}

} // namespace GrabbedImage
