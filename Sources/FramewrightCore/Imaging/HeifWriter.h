#pragma once

#include <QByteArray>

class QImage;

// HEIC through libheif's HEVC encoder. An image with an alpha channel keeps it (as libheif's
// auxiliary alpha image); a valid colour space travels along as an ICC profile.
namespace HeifWriter {

// quality: libheif's lossy quality, 0 to 100. Null when the image is null or encoding fails.
QByteArray encode(const QImage &image, int quality);

} // namespace HeifWriter
