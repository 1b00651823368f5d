#pragma once

#include "FramewrightPixels/ObjectSnap/PixelGrid.h"
#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include <optional>

// Synthetic snapshots for the snapping tests: opaque colours painted into an RGBA byte grid.
class SnapCanvas
{
public:
    struct Rgb
    {
        int r, g, b;
    };
    static constexpr Rgb white { 255, 255, 255 };
    static constexpr Rgb black { 0, 0, 0 };

    SnapCanvas(int width, int height, Rgb colour = white)
        : m_width(width), m_height(height), m_bytes(qsizetype(width) * height * 4, '\0')
    {
        fill({ 0, 0, width, height }, colour);
    }

    void set(int x, int y, Rgb colour)
    {
        uchar *pixel = reinterpret_cast<uchar *>(m_bytes.data()) + (qsizetype(y) * m_width + x) * 4;
        pixel[0] = uchar(colour.r);
        pixel[1] = uchar(colour.g);
        pixel[2] = uchar(colour.b);
        pixel[3] = 255;
    }
    void fill(const PixelRect &rect, Rgb colour)
    {
        for (int y = rect.minY; y < rect.maxY; ++y)
            for (int x = rect.minX; x < rect.maxX; ++x)
                set(x, y, colour);
    }
    // A rectangular ring: the outline of rect, stroke pixels thick.
    void ring(const PixelRect &rect, int stroke, Rgb colour)
    {
        fill({ rect.minX, rect.minY, rect.maxX, rect.minY + stroke }, colour);
        fill({ rect.minX, rect.maxY - stroke, rect.maxX, rect.maxY }, colour);
        fill({ rect.minX, rect.minY, rect.minX + stroke, rect.maxY }, colour);
        fill({ rect.maxX - stroke, rect.minY, rect.maxX, rect.maxY }, colour);
    }
    void noise(const PixelRect &rect, QRandomGenerator &random)
    {
        for (int y = rect.minY; y < rect.maxY; ++y)
            for (int x = rect.minX; x < rect.maxX; ++x)
                set(x, y, { random.bounded(256), random.bounded(256), random.bounded(256) });
    }

    PixelGrid grid() const { return PixelGrid(m_width, m_height, m_bytes); }

private:
    int m_width;
    int m_height;
    QByteArray m_bytes;
};

inline char *toString(const PixelRect &rect)
{
    return QTest::toString(
        QStringLiteral("(%1, %2, %3, %4)").arg(rect.minX).arg(rect.minY).arg(rect.maxX).arg(rect.maxY));
}

inline char *toString(const std::optional<PixelRect> &rect)
{
    return rect ? toString(*rect) : QTest::toString(QStringLiteral("nothing"));
}

Q_DECLARE_METATYPE(PixelRect)
Q_DECLARE_METATYPE(std::optional<PixelRect>)
