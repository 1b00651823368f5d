/*
 * Paints test pictures into a byte buffer, row after row with four bytes to a pixel, and hands
 * them out as a PixelGrid. All painting ends in set, which overwrites what was there, so later
 * shapes cover earlier ones. Random content draws its numbers from the caller's generator, and a
 * generator with the same seed therefore repeats the same scene. The functions and declarations
 * after the class let QTest print rectangles and carry them in data tables.
 */
#pragma once

#include "FramewrightPixels/ObjectSnap/PixelGrid.h"
#include "FramewrightPixels/ObjectSnap/PixelRect.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include <algorithm>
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

    // The bytes start as zero, which would be transparent, so the fill is what makes the canvas
    // opaque. Widening to qsizetype before multiplying keeps the size from being computed in int.
    SnapCanvas(int width, int height, Rgb colour = white)
        : m_width(width), m_height(height), m_bytes(qsizetype(width) * height * 4, '\0')
    {
        fill({ 0, 0, width, height }, colour);
    }

    // The position must lie on the canvas, as nothing is clipped here. On a canvas 10 wide, pixel
    // (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    void set(int x, int y, Rgb colour)
    {
        uchar *pixel = reinterpret_cast<uchar *>(m_bytes.data()) + (qsizetype(y) * m_width + x) * 4;
        pixel[0] = uchar(colour.r);
        pixel[1] = uchar(colour.g);
        pixel[2] = uchar(colour.b);
        pixel[3] = 255;
    }
    // The max edges are exclusive, so a rectangle whose max is not above its min paints nothing.
    void fill(const PixelRect &rect, Rgb colour)
    {
        for (int y = rect.minY; y < rect.maxY; ++y)
            for (int x = rect.minX; x < rect.maxX; ++x)
                set(x, y, colour);
    }
    // A rectangular ring: the outline of rect, stroke pixels thick.
    void ring(const PixelRect &rect, int stroke, Rgb colour)
    {
        // The four bars overlap in the corners, which does no harm as they share one colour. The
        // stroke must not exceed the sides of rect, or the bars reach beyond it.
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

    // A desktop-like jumble: flat panels with borders, shaded panels, soft edges, photographs and
    // rings of text, at random places and sizes.
    void randomScene(QRandomGenerator &random)
    {
        // Braced initialisers are evaluated from left to right, so red, green and blue take their
        // numbers in a fixed order and a seed gives the same colours everywhere.
        const auto colour = [&] { return Rgb { random.bounded(256), random.bounded(256), random.bounded(256) }; };
        fill({ 0, 0, m_width, m_height }, colour());
        // Gives 3 to 12 shapes.
        const int shapes = 3 + random.bounded(10);
        for (int i = 0; i < shapes; ++i) {
            const int x = random.bounded(m_width), y = random.bounded(m_height);
            // The start lies on the canvas and the far edges are clipped to it, so every shape has
            // at least one pixel. With a width of 100 and x = 98 the shape is two pixels wide.
            const PixelRect rect { x, y, std::min(m_width, x + 4 + random.bounded(m_width)),
                std::min(m_height, y + 4 + random.bounded(m_height)) };
            const Rgb base = colour();
            switch (random.bounded(5)) {
            case 0:
                fill(rect, base);
                ring(rect, 1, colour());
                break;
            case 1: { // shading along x or y in steps of 0 to 3
                const bool across = random.bounded(2) == 0;
                const int step = random.bounded(4);
                for (int py = rect.minY; py < rect.maxY; ++py)
                    for (int px = rect.minX; px < rect.maxX; ++px) {
                        // Integer division makes step 1 rise one level every two pixels, and step
                        // 0 gives a flat panel. The sums wrap at 256: red 250 with step 2 reaches
                        // 0 six pixels in, which puts a hard edge inside the shading.
                        const int t = (across ? px - rect.minX : py - rect.minY) * step / 2;
                        set(px, py, { (base.r + t) % 256, (base.g + t / 2) % 256, (base.b + t) % 256 });
                    }
                break;
            }
            case 2: // a soft edge: bands a few levels apart
                // Each band is inset by one more pixel and is slightly lighter, up to 15 levels in
                // red and green. The max calls stop the edges from crossing in small shapes, where
                // inner bands become empty.
                for (int band = 0; band < 6; ++band)
                    fill({ rect.minX + band, rect.minY + band, std::max(rect.minX + band, rect.maxX - band),
                             std::max(rect.minY + band, rect.maxY - band) },
                        { std::min(255, base.r + 3 * band), std::min(255, base.g + 3 * band),
                            std::min(255, base.b + 2 * band) });
                break;
            case 3: // a photograph: grain over a smooth field
                for (int py = rect.minY; py < rect.maxY; ++py)
                    for (int px = rect.minX; px < rect.maxX; ++px) {
                        // One grain value from -3 to 3 is shared by the three channels. Red climbs
                        // by one per pixel to the right and green by one per pixel down, until the
                        // clamp holds them at 255.
                        const int grain = random.bounded(7) - 3;
                        set(px, py,
                            { std::clamp(base.r + (px - rect.minX) + grain, 0, 255),
                                std::clamp(base.g + (py - rect.minY) + grain, 0, 255),
                                std::clamp(base.b + grain, 0, 255) });
                    }
                break;
            default:
                // Rings of 10 by 14 stand 3 pixels apart across and 4 down. Only whole rings are
                // drawn, so a smaller shape stays without any.
                for (int top = rect.minY; top + 14 <= rect.maxY; top += 18)
                    for (int left = rect.minX; left + 10 <= rect.maxX; left += 13)
                        ring({ left, top, left + 10, top + 14 }, 2, base);
            }
        }
    }

    PixelGrid grid() const { return PixelGrid(m_width, m_height, m_bytes); }

private:
    int m_width;
    int m_height;
    QByteArray m_bytes;
};

// QCOMPARE finds these overloads through the argument type and prints their text on failure. The
// returned string is allocated by QTest::toString, and QTest frees it.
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
