#pragma once

// Synthetic scrolling pages for the stitching tests and benchmark: a tall page made of text-like
// paragraphs, flat areas, photo-like gradients, noise and rules, seen through a fixed viewport that
// may have a sticky header and footer and an animated area. Everything is a pure function of the
// seeds, so a failing case can be replayed. Header-only so that the benchmark can use it too.

#include <QImage>
#include <QRect>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace SyntheticScroll {

inline quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

inline quint64 mix(quint64 a, quint64 b, quint64 c = 0, quint64 d = 0)
{
    return mix(a ^ mix(b ^ mix(c ^ mix(d))));
}

enum class SectionKind { text, flat, photo, noise, rule };

struct Section
{
    SectionKind kind = SectionKind::flat;
    int top = 0;
    int height = 0;
    quint64 seed = 0;
    QRgb background = 0xffffffff;
    QRgb ink = 0xff202020;
    int lineHeight = 18;
    int glyphHeight = 11;
    int glyphWidth = 7;
    int margin = 12;
};

inline QRgb opaque(quint64 h, int lo, int hi)
{
    const auto channel = [&](int shift) { return lo + int((h >> shift) % quint64(hi - lo + 1)); };
    return qRgb(channel(0), channel(16), channel(32));
}

inline Section textSection(int width, int top, int height, quint64 seed, bool dark)
{
    Section s;
    s.kind = SectionKind::text;
    s.top = top;
    s.height = height;
    s.seed = seed;
    const quint64 h = mix(seed, 1);
    s.background = dark ? opaque(h, 30, 80) : opaque(h, 225, 255);
    s.ink = dark ? opaque(mix(seed, 2), 200, 255) : opaque(mix(seed, 2), 10, 90);
    s.lineHeight = 14 + int(mix(seed, 3) % 13);
    s.glyphHeight = std::max(7, s.lineHeight * 3 / 5);
    s.glyphWidth = 5 + int(mix(seed, 4) % 5);
    s.margin = 8 + int(mix(seed, 5) % quint64(std::max(1, width / 10)));
    return s;
}

// One pixel row of a section, written into line[0 … width).
inline void renderSectionRow(const Section &s, int width, int y, QRgb *line)
{
    switch (s.kind) {
    case SectionKind::flat:
        std::fill(line, line + width, s.background);
        return;
    case SectionKind::rule: {
        std::fill(line, line + width, s.background);
        const int from = std::min(width, s.margin);
        const int to = std::max(from, width - s.margin);
        std::fill(line + from, line + to, s.ink);
        return;
    }
    case SectionKind::noise:
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | QRgb(mix(s.seed, quint64(y), quint64(x)) & 0xffffffu);
        return;
    case SectionKind::photo: {
        const double a = double(mix(s.seed, 7) % 1000) / 1000.0 * 6.28;
        for (int x = 0; x < width; ++x) {
            const int grain = int(mix(s.seed, quint64(y), quint64(x)) % 17) - 8;
            const auto channel = [&](double phase, double fx, double fy) {
                const double v = 128.0 + 70.0 * std::sin(x / fx + a + phase) + 45.0 * std::cos(y / fy + phase);
                return std::clamp(int(v) + grain, 0, 255);
            };
            line[x] = qRgb(channel(0.0, 41.0, 57.0), channel(1.7, 67.0, 29.0), channel(3.1, 23.0, 83.0));
        }
        return;
    }
    case SectionKind::text:
        break;
    }

    std::fill(line, line + width, s.background);
    const int lineIndex = y / s.lineHeight;
    const int inLine = y % s.lineHeight;
    const int padTop = (s.lineHeight - s.glyphHeight) / 2;
    if (inLine < padTop || inLine >= padTop + s.glyphHeight)
        return;
    const int glyphRow = (inLine - padTop) * 9 / s.glyphHeight;
    const int available = std::max(0, width - 2 * s.margin);
    // Ragged right edge, and every fifth line ends a paragraph early.
    int length = available - int(mix(s.seed, quint64(lineIndex), 11) % quint64(std::max(1, available / 6 + 1)));
    if (mix(s.seed, quint64(lineIndex), 12) % 5 == 0)
        length = length * int(20 + mix(s.seed, quint64(lineIndex), 13) % 60) / 100;
    const int advance = s.glyphWidth + 2;
    for (int gx = 0; gx < length; ++gx) {
        const int glyph = gx / advance;
        const int inGlyph = gx % advance;
        if (inGlyph >= s.glyphWidth)
            continue;
        const quint64 glyphHash = mix(s.seed, quint64(lineIndex), quint64(glyph), 17);
        if (glyphHash % 6 == 0)
            continue; // a space between words
        const quint64 letter = glyphHash % 70; // a small alphabet, so letters recur as in real text
        const int column = inGlyph * 5 / s.glyphWidth;
        if (mix(letter, quint64(column), quint64(glyphRow), 19) % 5 < 2)
            line[s.margin + gx] = s.ink;
    }
}

// A tall page, rendered row by row on demand.
class Page
{
public:
    Page(int width, int height, quint64 seed) : m_width(width), m_height(height)
    {
        std::mt19937_64 rng(seed);
        int top = 0;
        bool afterFlat = false;
        while (top < height) {
            // Two flat areas in a row could fill a whole viewport with nothing to match on.
            const int roll = afterFlat ? int(rng() % 65) : int(rng() % 100);
            Section s;
            const quint64 sectionSeed = rng();
            if (roll < 50) {
                s = textSection(width, top, 80 + int(rng() % 520), sectionSeed, false);
            } else if (roll < 65) {
                s.kind = SectionKind::photo;
                s.height = 100 + int(rng() % 400);
            } else if (roll < 80) {
                s.kind = SectionKind::flat;
                s.height = 16 + int(rng() % 104);
                s.background = opaque(sectionSeed, 200, 255);
            } else if (roll < 90) {
                s.kind = SectionKind::noise;
                s.height = 40 + int(rng() % 160);
            } else {
                s.kind = SectionKind::rule;
                s.height = 1 + int(rng() % 3);
                s.background = opaque(sectionSeed, 230, 255);
                s.ink = opaque(mix(sectionSeed), 60, 160);
                s.margin = int(rng() % quint64(std::max(1, width / 8)));
            }
            s.top = top;
            s.seed = sectionSeed;
            s.height = std::min(s.height, height - top);
            afterFlat = s.kind == SectionKind::flat;
            top += s.height;
            m_sections.push_back(s);
        }
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    void renderRow(int y, QRgb *line) const
    {
        const auto it = std::upper_bound(
            m_sections.begin(), m_sections.end(), y, [](int row, const Section &s) { return row < s.top; });
        const Section &s = *(it - 1);
        renderSectionRow(s, m_width, y - s.top, line);
    }

    QImage rows(int first, int count) const
    {
        QImage image(m_width, count, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < count; ++y)
            renderRow(first + y, reinterpret_cast<QRgb *>(image.scanLine(y)));
        return image;
    }

private:
    int m_width;
    int m_height;
    std::vector<Section> m_sections;
};

struct Viewport
{
    int height = 400;
    int header = 0; // sticky rows at the top, drawn over the page
    int footer = 0; // sticky rows at the bottom
    QRect animated; // in page coordinates; changes with every frame
};

// A page seen through a viewport. offset is the page row shown right below the header.
class Scene
{
public:
    Scene(const Page &page, const Viewport &viewport, quint64 seed, bool keepPageImage = true)
        : m_page(page)
        , m_viewport(viewport)
        , m_header(textSection(page.width(), 0, viewport.header, mix(seed, 101), true))
        , m_footer(textSection(page.width(), 0, viewport.footer, mix(seed, 102), true))
    {
        if (keepPageImage)
            m_pageImage = page.rows(0, page.height());
    }

    int width() const { return m_page.width(); }
    int body() const { return m_viewport.height - m_viewport.header - m_viewport.footer; }
    int maximumOffset() const { return m_page.height() - body(); }
    const Viewport &viewport() const { return m_viewport; }

    QImage frame(int offset, int phase, QImage::Format format = QImage::Format_RGB32) const
    {
        QImage image(width(), m_viewport.height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < m_viewport.header; ++y)
            renderSectionRow(m_header, width(), y, line(image, y));
        for (int y = 0; y < body(); ++y)
            pageRow(offset + y, line(image, m_viewport.header + y));
        for (int y = 0; y < m_viewport.footer; ++y)
            renderSectionRow(m_footer, width(), y, line(image, m_viewport.header + body() + y));
        const QRect shown = m_viewport.animated.translated(0, m_viewport.header - offset)
                                .intersected(QRect(0, m_viewport.header, width(), body()));
        for (int y = shown.top(); y <= shown.bottom(); ++y) {
            QRgb *out = line(image, y);
            for (int x = shown.left(); x <= shown.right(); ++x)
                out[x] = 0xff000000u | QRgb(mix(quint64(phase), quint64(x), quint64(y + offset), 23) & 0xffffffu);
        }
        return format == image.format() ? image : image.convertToFormat(format);
    }

    // What a stitch of frames whose offsets spanned [minimum, maximum] should give.
    QImage expected(int minimum, int maximum) const
    {
        const int rows = m_viewport.header + (maximum - minimum + body()) + m_viewport.footer;
        QImage image(width(), rows, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < m_viewport.header; ++y)
            renderSectionRow(m_header, width(), y, line(image, y));
        for (int y = 0; y < maximum - minimum + body(); ++y)
            pageRow(minimum + y, line(image, m_viewport.header + y));
        for (int y = 0; y < m_viewport.footer; ++y)
            renderSectionRow(m_footer, width(), y, line(image, rows - m_viewport.footer + y));
        return image;
    }

    // The first row at which a stitched image differs from the expected one, ignoring the animated
    // area (whatever frame it came from); -1 when they agree. A height mismatch reports the shorter height.
    int firstMismatch(const QImage &stitched, int minimum, int maximum) const
    {
        const QImage want = expected(minimum, maximum);
        const QImage got = stitched.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (got.width() != want.width() || got.height() != want.height())
            return std::min(got.height(), want.height());
        const QRect animated = m_viewport.animated.translated(0, m_viewport.header - minimum);
        for (int y = 0; y < want.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(got.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(want.constScanLine(y));
            const bool masked = y >= animated.top() && y <= animated.bottom();
            for (int x = 0; x < want.width(); ++x) {
                if (a[x] != b[x] && !(masked && x >= animated.left() && x <= animated.right()))
                    return y;
            }
        }
        return -1;
    }

private:
    static QRgb *line(QImage &image, int y) { return reinterpret_cast<QRgb *>(image.scanLine(y)); }

    void pageRow(int y, QRgb *out) const
    {
        if (m_pageImage)
            std::copy_n(reinterpret_cast<const QRgb *>(m_pageImage->constScanLine(y)), width(), out);
        else
            m_page.renderRow(y, out);
    }

    Page m_page;
    Viewport m_viewport;
    Section m_header;
    Section m_footer;
    std::optional<QImage> m_pageImage;
};

// Viewport offsets of one hand-scrolled capture: forward steps of 1 … maximumStep rows, with the
// given chance of a backward step, until the end of the page or `frames` frames.
inline std::vector<int> scrollOffsets(
    std::mt19937_64 &rng, int start, int maximumOffset, int maximumStep, double backwardChance, int frames)
{
    std::vector<int> offsets { start };
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    while (int(offsets.size()) < frames && offsets.back() < maximumOffset) {
        const int step = 1 + int(rng() % quint64(maximumStep));
        const int next = chance(rng) < backwardChance ? offsets.back() - step : offsets.back() + step;
        offsets.push_back(std::clamp(next, 0, maximumOffset));
    }
    return offsets;
}

} // namespace SyntheticScroll
