#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// HEIC (and the other HEIF files libheif knows) through libheif. Thread-safe.
namespace HeifReader {

// Whether the first bytes of a file name a HEIF file that libheif can read.
bool isHeif(QByteArrayView head);

// The primary image, turned and mirrored as the file says, scaled down so that its longer side is at
// most maxPixelSize (0: full size). Null when the file cannot be read.
QImage read(const QString &path, int maxPixelSize = 0);

// The primary image's size as shown, from its header; nothing when it cannot be read.
std::optional<QSize> size(const QString &path);

} // namespace HeifReader
