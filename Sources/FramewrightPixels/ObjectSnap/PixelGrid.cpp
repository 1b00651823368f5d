#include "FramewrightPixels/ObjectSnap/PixelGrid.h"

#include <QColorSpace>
#include <QtGlobal>

#include <cstring>

PixelGrid::PixelGrid(int width, int height, QByteArray bytes)
    : m_width(width), m_height(height), m_bytes(std::move(bytes))
{
    if (width < 0 || height < 0 || qint64(width) * height > maximumPixelCount)
        qFatal("PixelGrid: unusable size %d x %d", width, height);
    if (m_bytes.size() != qint64(width) * height * 4)
        qFatal("PixelGrid: %lld bytes for %d x %d pixels", static_cast<long long>(m_bytes.size()), width, height);
    m_data = reinterpret_cast<const uchar *>(m_bytes.constData());
}

std::optional<PixelGrid> PixelGrid::fromImage(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || width < 1 || height < 1 || qint64(width) * height > maximumPixelCount)
        return std::nullopt;

    QImage source = image;
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        // Colour transforms work on every 32-bit RGB format; go through one before converting.
        source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        source.convertToColorSpace(QColorSpace::SRgb);
        if (source.isNull())
            return std::nullopt;
    }
    // The byte order of this format is red, green, blue, alpha whatever the machine's endianness.
    if (source.format() != QImage::Format_RGBA8888_Premultiplied)
        source = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (source.isNull() || source.width() != width || source.height() != height)
        return std::nullopt;

    // A converted image's rows of four-byte pixels need no padding, so its own buffer can be the
    // grid. The caller's buffer is copied instead: it may be memory the image does not own.
    if (source.constBits() != image.constBits() && source.bytesPerLine() == qsizetype(width) * 4)
        return PixelGrid(std::move(source));
    const qsizetype rowBytes = qsizetype(width) * 4;
    QByteArray bytes(rowBytes * height, Qt::Uninitialized);
    char *out = bytes.data();
    for (int y = 0; y < height; ++y)
        std::memcpy(out + rowBytes * y, source.constScanLine(y), size_t(rowBytes));
    return PixelGrid(width, height, std::move(bytes));
}

PixelGrid::PixelGrid(QImage image) : m_width(image.width()), m_height(image.height()), m_image(std::move(image))
{
    // Only the const accessors are used from here on, so the image never detaches and the bytes
    // stay where they are; copies of the grid share them.
    const QImage &stored = m_image;
    m_data = stored.constBits();
    m_bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(m_data), stored.sizeInBytes());
}
