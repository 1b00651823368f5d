#pragma once

#include <QByteArray>

class QImage;

// A fast PNG writer for screenshots. Rows are filtered and deflated in strips on several threads;
// the strips form one zlib stream, each strip primed with the 32 KiB before it, so the file is as
// small as a single-threaded encode at the same level. The bytes depend only on the image, never
// on the machine's thread count.
//
// Opaque images are written as 8-bit RGB, images with an alpha channel as 8-bit RGBA with straight
// alpha, 8-bit gray images as gray. A valid colour space travels along: sRGB as an "sRGB" chunk,
// any other as an embedded ICC profile.
namespace PngWriter {

// Null for a null image or when memory runs out.
QByteArray encode(const QImage &image);

// Starts the helper threads every encode shares and runs each through its work once, on a plain
// picture of one strip per helper: a few milliseconds of processor time, where encoding a whole
// display costs the better part of a second. Blocks until they are done.
void warmUp();

} // namespace PngWriter
