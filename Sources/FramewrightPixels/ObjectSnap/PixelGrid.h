#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// An unchanging RGBA copy of a display snapshot for the snapping algorithms: rows top to bottom,
// 4 bytes per pixel in the order red, green, blue, alpha, 8-bit sRGB, colour premultiplied by alpha.
// Copies share the bytes, so handing a grid to a worker thread costs nothing.
class PixelGrid
{
public:
    // Stops the program when bytes does not hold exactly width × height × 4 bytes, or when the grid
    // has more pixels than the snapping buffers can index.
    PixelGrid(int width, int height, QByteArray bytes);

    // The grid of an image converted to sRGB, or nothing for an image without pixels, one too large
    // to index, or a failed conversion.
    static std::optional<PixelGrid> fromImage(const QImage &image);

    // The most pixels a grid may hold: pixel indices of the snapping work lists are 32-bit.
    static constexpr qint64 maximumPixelCount = (qint64(1) << 31) - 1;

    int width() const { return m_width; }
    int height() const { return m_height; }
    const QByteArray &bytes() const { return m_bytes; }
    qint64 pixelCount() const { return qint64(m_width) * m_height; }

    bool containsPixel(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The first of the pixel's four bytes; the pixel must lie in the grid.
    const uchar *pixel(int x, int y) const { return m_data + (qsizetype(y) * m_width + x) * 4; }
    const uchar *pixelAt(qsizetype index) const { return m_data + index * 4; }

private:
    PixelGrid(QImage image); // keeps a tightly packed RGBA8888 premultiplied image as the bytes

    int m_width = 0;
    int m_height = 0;
    QImage m_image; // the storage of bytes when the grid was made from an image
    QByteArray m_bytes;
    const uchar *m_data = nullptr;
};
