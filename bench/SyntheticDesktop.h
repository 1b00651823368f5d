/*
 * Paints fixed test images on the CPU with QPainter, taking everything that varies from arguments,
 * constants and seeded arithmetic, so no state is kept between calls. The desktop is composed back
 * to front: wallpaper and panel, then three windows, then a noise picture laid over the body of
 * the last one. Window text comes from a generator that turns a line number into words, so a
 * window is determined by its frame, title, theme and first line number. The text page stands
 * apart and uses none of the other helpers. Drawing text needs a QGuiApplication to exist first.
 */
#pragma once

// Reproducible desktop-like pictures for the benchmarks: windows full of anti-aliased text, flat
// panels, a gradient wallpaper and a photograph-like region with fine grain, drawn with Qt so that
// every run encodes the same pixels.

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SyntheticDesktop {

// Smooth value noise for the light (several octaves) and the colour (coarse only), plus per-pixel
// grain on the light: close enough to a photograph for a lossless encoder, which finds no repeats.
inline QImage photo(int width, int height, quint32 seed, int grain = 4)
{
    QRandomGenerator random(seed);
    const int cell = 96;
    // Sized for the finest octave, which steps one lattice node every 6 pixels, plus the right and
    // lower neighbours that interpolation reads. A width of 1140 gives 193 columns, while the last
    // pixel reads nodes 189 and 190.
    const int gridW = width / 6 + 3;
    const int gridH = height / 6 + 3;
    std::vector<float> lattice(size_t(gridW) * size_t(gridH) * 3);
    // The lattice takes its numbers before the grain does, from the same generator, so changing
    // the order or number of draws changes the whole picture for a given seed.
    for (float &value : lattice)
        value = float(random.bounded(256));
    auto sample = [&](float fx, float fy, int channel) {
        const int x0 = int(fx), y0 = int(fy);
        const float tx = fx - float(x0), ty = fy - float(y0);
        // Smoothstep weights: their slope is zero at each node, so cells join without visible
        // creases. A quarter of the way across, the weight is 0.156 rather than 0.25.
        const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        auto at = [&](int x, int y) {
            return lattice[(size_t(y % gridH) * size_t(gridW) + size_t(x % gridW)) * 3 + size_t(channel)];
        };
        const float top = at(x0, y0) * (1 - sx) + at(x0 + 1, y0) * sx;
        const float bottom = at(x0, y0 + 1) * (1 - sx) + at(x0 + 1, y0 + 1) * sx;
        return top * (1 - sy) + bottom * sy;
    };
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float fx = float(x), fy = float(y);
            // The three octaves read the same channel at different scales, and their weights add
            // up to 1, which keeps the light within 0 to 255 before the grain.
            float light = 0.6f * sample(fx / cell, fy / cell, 0) + 0.3f * sample(fx / 24, fy / 24, 0)
                + 0.1f * sample(fx / 6, fy / 6, 0);
            // Draws 0 to 2 * grain and shifts it to -grain to +grain, so -4 to 4 by default; a
            // grain of 0 adds nothing.
            light += float(int(random.bounded(2 * grain + 1)) - grain);
            const float warm = (sample(fx / (cell * 2), fy / (cell * 2), 1) - 128) * 0.35f;
            const float green = (sample(fx / (cell * 2), fy / (cell * 2), 2) - 128) * 0.25f;
            // The colour shift can leave the byte range, and qRgb keeps only the low eight bits:
            // unclamped, 294 would turn into 38 instead of 255.
            line[x] = qRgb(std::clamp(int(light + warm), 0, 255), std::clamp(int(light + green), 0, 255),
                std::clamp(int(light - warm), 0, 255));
        }
    }
    return image;
}

inline QString loremLine(int index)
{
    static const char *const words[] = { "capture", "window", "region", "library", "export", "format", "display",
        "settings", "recording", "frame", "palette", "encoder", "pixel", "shadow", "border", "quality", "timeline",
        "notes", "search", "history", "and", "the", "of", "with", "a", "to", "in" };
    QString line;
    // Unsigned arithmetic wraps by definition, so an index gives the same line on each run. Index
    // 0 gives 12345, whose remainder by 7 is 4, hence 13 words.
    quint32 state = quint32(index) * 2654435761u + 12345u;
    const int count = 9 + int(state % 7);
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        if (i)
            line += QLatin1Char(' ');
        // The low bits of such a generator repeat after very few steps (the lowest merely
        // alternates), so they are shifted out before choosing a word. Changing the number of
        // words changes the text of the lines.
        line += QLatin1String(words[(state >> 8) % (sizeof(words) / sizeof(*words))]);
    }
    return line;
}

// Leaves the painter's pen, brush and font changed; only the clip is restored. The sidebar's rows
// are not clipped and end 796 pixels below the frame's top, so a shorter frame would have them
// spill out.
inline void drawWindow(QPainter &painter, const QRect &frame, const QString &title, bool dark, int firstLine)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(frame.adjusted(-6, -2, 6, 12), 12, 12);
    painter.setBrush(dark ? QColor(0x1e, 0x1f, 0x24) : QColor(0xfa, 0xfa, 0xfa));
    painter.drawRoundedRect(frame, 10, 10);
    const QRect titleBar(frame.left(), frame.top(), frame.width(), 56);
    painter.setBrush(dark ? QColor(0x2b, 0x2d, 0x33) : QColor(0xe8, 0xe8, 0xea));
    painter.drawRect(titleBar);
    const QColor lights[3] = { QColor(0xff, 0x5f, 0x57), QColor(0xfe, 0xbc, 0x2e), QColor(0x28, 0xc8, 0x40) };
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(lights[i]);
        painter.drawEllipse(QPoint(frame.left() + 30 + i * 34, frame.top() + 28), 11, 11);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(dark ? QColor(0xcc, 0xcc, 0xcc) : QColor(0x33, 0x33, 0x33));
    painter.drawText(titleBar, Qt::AlignCenter, title);

    const QRect sidebar(frame.left(), titleBar.bottom() + 1, 360, frame.height() - 56);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(0x25, 0x26, 0x2b) : QColor(0xf0, 0xf0, 0xf3));
    painter.drawRect(sidebar);
    for (int i = 0; i < 14; ++i) {
        const QRect item(sidebar.left() + 20, sidebar.top() + 24 + i * 52, 320, 40);
        if (i == 2) {
            painter.setBrush(QColor(0x3b, 0x82, 0xf6));
            painter.drawRoundedRect(item, 8, 8);
        }
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 220));
        painter.drawRoundedRect(QRect(item.left() + 10, item.top() + 8, 24, 24), 6, 6);
        painter.setPen(i == 2 ? Qt::white : (dark ? QColor(0xdd, 0xdd, 0xdd) : QColor(0x22, 0x22, 0x22)));
        painter.drawText(item.adjusted(48, 0, 0, 0), Qt::AlignVCenter, loremLine(firstLine + 100 + i).left(18));
        // Without this the next row's shapes would be outlined in the text colour.
        painter.setPen(Qt::NoPen);
    }

    QFont body(dark ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Serif"));
    body.setPixelSize(dark ? 18 : 20);
    painter.setFont(body);
    const int lineHeight = dark ? 24 : 28;
    const QRect text = frame.adjusted(sidebar.width() + 40, 56 + 30, -40, -30);
    painter.save();
    // Text is not wrapped: lines wider than the column are cut here.
    painter.setClipRect(text);
    int line = firstLine;
    for (int y = text.top(); y + lineHeight <= text.bottom(); y += lineHeight, ++line) {
        if (dark)
            painter.setPen(QColor::fromHsv((line * 53) % 360, 90, 230));
        else
            painter.setPen(line % 9 == 0 ? QColor(0x1a, 0x56, 0xdb) : QColor(0x20, 0x20, 0x20));
        painter.drawText(
            QPoint(text.left(), y + lineHeight - 8), loremLine(line) + QLatin1Char(' ') + loremLine(line + 7));
    }
    painter.restore();
}

// A 3840 × 2160 desktop: wallpaper, a panel, a document window, a terminal and a photo viewer.
inline QImage desktop4K()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient wallpaper(0, 0, 3840, 2160);
    wallpaper.setColorAt(0, QColor(0x2c, 0x3e, 0x50));
    wallpaper.setColorAt(1, QColor(0x6d, 0x5b, 0x97));
    painter.fillRect(image.rect(), wallpaper);
    painter.fillRect(QRect(0, 0, 3840, 52), QColor(0x18, 0x18, 0x1b));
    QFont panel(QStringLiteral("DejaVu Sans"));
    panel.setPixelSize(24);
    painter.setFont(panel);
    painter.setPen(Qt::white);
    painter.drawText(QRect(24, 0, 800, 52), Qt::AlignVCenter, QStringLiteral("Activities    Files    Editor"));
    painter.drawText(QRect(3040, 0, 776, 52), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Tue 14 Mar  10:42"));

    // First line numbers 400 apart keep the windows from sharing line numbers: this one reaches 68
    // in its body and 113 in its sidebar.
    drawWindow(painter, QRect(120, 140, 2000, 1860), QStringLiteral("Report - Document"), false, 0);
    drawWindow(painter, QRect(2240, 1180, 1500, 880), QStringLiteral("Terminal"), true, 400);
    drawWindow(painter, QRect(2240, 140, 1500, 960), QStringLiteral("Photo"), false, 800);
    // Must follow the window, whose body text it covers. The offsets repeat drawWindow's 360-pixel
    // sidebar and 56-pixel title bar and have to change with them.
    painter.drawImage(QPoint(2240 + 360, 140 + 56), photo(1500 - 360, 960 - 56, 7));
    painter.end();
    return image;
}

// A page of a document: numbered lines of one sentence, repeated `repeats` times a line, in black
// on white, `margin` pixels in and `lineHeight` apart.
inline QImage pageOfText(const QSize &size, int margin, int lineHeight, int repeats)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString sentence = QStringLiteral("The library reads the text of every capture so that a search finds it. ");
    // Here y is the baseline, and lineHeight must be positive for the loop to end. There is no
    // bottom margin: with height 1000, margin 40 and spacing 30, baselines run from 50 to 980,
    // numbered 0 to 31.
    for (int y = margin + 10, line = 0; y < size.height(); y += lineHeight, ++line)
        painter.drawText(margin, y, QStringLiteral("%1. ").arg(line) + sentence.repeated(repeats));
    return page;
}

} // namespace SyntheticDesktop
