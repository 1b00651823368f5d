#pragma once

#include <QColorSpace>
#include <QImage>

#include <optional>

// The shared rules of every redraw of a captured image: which colour space and pixel format the
// new bitmap gets, and the two small redraws the encoder and the screenshot processing use.
namespace ImageRedraw {

// The shared sRGB colour space, made once.
const QColorSpace &sRGBSpace();

// The image's own colour space when it has one (Qt's colour spaces are RGB spaces), else sRGB.
QColorSpace workingColorSpace(const QImage &image);

// 8 bits per channel: premultiplied ARGB for images with alpha, and RGB32 for opaque images, so that
// an opaque capture stays opaque (and its PNG stays RGB, a quarter smaller and faster to write).
QImage::Format redrawFormat(const QImage &image);

// A blank bitmap of the given size in the redraw format and working colour space of `source`:
// transparent when it has alpha. Null when the memory cannot be had.
QImage canvasFor(const QImage &source, const QSize &size, QImage::Format format);

// The image drawn over opaque white, without alpha. None when the bitmap cannot be made.
std::optional<QImage> onWhite(const QImage &image);

// The image inside an opaque one-pixel frame of the given gray level (0 to 1); transparent pixels of
// the image stay transparent. None when the bitmap cannot be made.
std::optional<QImage> framed(const QImage &image, qreal gray);

} // namespace ImageRedraw
