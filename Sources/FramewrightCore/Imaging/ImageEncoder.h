#pragma once

#include "FramewrightCore/Imaging/ImageFormat.h"

#include <QByteArray>
#include <QImage>

#include <optional>

// Turns an image into the bytes of a file: PNG, JPEG, HEIC or a one-page PDF. Stateless; any thread.
namespace ImageEncoder {

// The quality of every Save As, export and drag-out file.
constexpr double saveAsQuality = 0.9;

// One file of the format. quality (0 to 1) is the lossy quality of JPEG and HEIC; PNG ignores it, so
// its bytes never depend on it. JPEG flattens an image with alpha onto white; PNG and HEIC keep the
// alpha. A quality that is not a number counts as saveAsQuality. None when encoding fails.
std::optional<QByteArray> data(const QImage &image, ImageFormat format, double quality);

// A one-page PDF, created by "Lumatrope", whose page is the pixel size divided by the pixels per
// point (at least 0.01) in PDF points, the picture drawn losslessly over the whole page. Qt's PDF
// writer keeps page sizes in whole points, so a fractional size is rounded to the nearest point.
std::optional<QByteArray> pdfData(const QImage &image, qreal pixelsPerPoint);

// The bytes of a Save As file: the PDF at the pixels per point, or the image format at saveAsQuality.
std::optional<QByteArray> saveAsData(const QImage &image, SaveAsFormat format, qreal pixelsPerPoint);

} // namespace ImageEncoder
