/*
 * Turns raw rows of X server pixels into something QImage can hold. Where matchesQImage() holds,
 * the bytes can stay where they are and makeOpaque() fills in the padding byte; other layouts go
 * through convert(), which reads each pixel byte by byte and scales its channels to 8 bits.
 */
#include "Platform/Capture/PixelLayout.h"

#include <QtEndian>

#include <bit>
#include <cstring>

bool PixelLayout::matchesQImage() const
{
    const bool hostIsLsb = (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    return bitsPerPixel == 32 && lsbFirst == hostIsLsb && redMask == 0xff0000 && greenMask == 0x00ff00
        && blueMask == 0x0000ff && (depth == 24 || depth == 32);
}

namespace PixelConversion {

void makeOpaque(uchar *data, int width, int height, int bytesPerLine)
{
    for (int y = 0; y < height; ++y) {
        // Works on whole host-order words, so the top byte is the padding only in rows laid out as
        // QImage's.
        auto *row = reinterpret_cast<quint32 *>(data + qsizetype(y) * bytesPerLine);
        for (int x = 0; x < width; ++x)
            row[x] |= 0xff000000u;
    }
}

namespace {

// Scales the masked bits of a pixel to 0…255.
struct Channel
{
    int shift = 0;
    quint32 max = 0;
    explicit Channel(quint32 mask)
    {
        // A zero mask has no lowest set bit to shift by; max then stays 0 and value() answers 0.
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    quint32 value(quint32 pixel, quint32 mask) const
    {
        if (!max)
            return 0;
        // Adding half of max rounds to the nearest: 16 in a 5-bit channel gives (16 * 255 + 15) /
        // 31 = 132.
        return (((pixel & mask) >> shift) * 255u + max / 2) / max;
    }
};

} // namespace

QImage convert(const uchar *data, int width, int height, int bytesPerLine, const PixelLayout &layout)
{
    if (width <= 0 || height <= 0 || !layout.redMask || !layout.greenMask || !layout.blueMask)
        return {};
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    if (layout.bitsPerPixel % 8 != 0 || bytesPerPixel < 2 || bytesPerPixel > 4)
        return {};
    if (bytesPerLine < width * bytesPerPixel)
        return {};

    QImage out(width, height, layout.hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const Channel r(layout.redMask), g(layout.greenMask), b(layout.blueMask);
    // Alpha is whatever bits the colour masks leave over: 0xff000000 with the default masks.
    const quint32 alphaMask = layout.hasAlpha() ? ~(layout.redMask | layout.greenMask | layout.blueMask) : 0;
    const Channel a(alphaMask);
    for (int y = 0; y < height; ++y) {
        const uchar *src = data + qsizetype(y) * bytesPerLine;
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x, src += bytesPerPixel) {
            quint32 pixel = 0;
            for (int i = 0; i < bytesPerPixel; ++i) {
                // Builds the pixel from its least significant byte up: for 3 bytes sent most
                // significant first, i = 0 reads byte 2.
                const int byte = layout.lsbFirst ? i : bytesPerPixel - 1 - i;
                pixel |= quint32(src[byte]) << (8 * i);
            }
            const quint32 alpha = alphaMask ? a.value(pixel, alphaMask) : 255u;
            dst[x] = qRgba(int(r.value(pixel, layout.redMask)), int(g.value(pixel, layout.greenMask)),
                int(b.value(pixel, layout.blueMask)), int(alpha));
        }
    }
    return out;
}

} // namespace PixelConversion
