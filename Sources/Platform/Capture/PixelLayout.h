#pragma once

#include <QImage>

// How the X server lays out the pixels of a drawable of one depth (ZPixmap).
struct PixelLayout
{
    int depth = 24;
    int bitsPerPixel = 32;
    bool lsbFirst = true;
    quint32 redMask = 0xff0000;
    quint32 greenMask = 0x00ff00;
    quint32 blueMask = 0x0000ff;

    // Bytes per row of an image `width` pixels wide (rows are padded to 32 bits).
    int bytesPerLine(int width) const { return ((width * bitsPerPixel + 31) / 32) * 4; }
    // Whether the bytes are already those of QImage's 32-bit formats on this machine.
    bool matchesQImage() const;
    // Depth 32 carries alpha (premultiplied, as X Render uses it); other depths are opaque.
    bool hasAlpha() const { return depth == 32; }
};

namespace PixelConversion {

// X leaves the padding byte of depth-24 pixels undefined; Qt's 32-bit RGB format needs it to be 0xff.
void makeOpaque(uchar *data, int width, int height, int bytesPerLine);

// Copies pixels of any true-colour layout into a new Format_RGB32 (or, for depth 32,
// Format_ARGB32_Premultiplied) image. Null when the layout is not one this understands.
QImage convert(const uchar *data, int width, int height, int bytesPerLine, const PixelLayout &layout);

} // namespace PixelConversion
