/*
 * Finds a block of large text around a pixel. It takes the most frequent colour nearby as
 * background, floods the ink closest to the pixel, tests whether that component can be a letter,
 * grows it into a line and then joins similar lines below and above. A failed test ends the search
 * with nothing, except while joining, where the box keeps the lines it already has. All steps work
 * in the buffers and key table of one Fill, so that Fill serves one search at a time and its flood
 * lists must already have room for the limit inkLimitFor() gives.
 */
#include "FramewrightPixels/ObjectSnap/TextLines.h"

#include "FramewrightPixels/ObjectSnap/ColourStatistics.h"
#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"
#include "FramewrightPixels/ObjectSnap/PixelColour.h"
#include "FramewrightPixels/ObjectSnap/SnapFill.h"

#include <cstdlib>
#include <limits>

namespace ObjectSnap {

namespace {
// A pixel is ink when one colour channel differs from the background by more than this.
constexpr int inkThreshold = int(Tolerance::high);
// The tolerance for growing a box and for counting background pixels in share(); ink has its own
// threshold above.
constexpr int plainTolerance = int(Tolerance::medium);
// These two caps equal what Fill reserves for its glyphs and pieces lists, so the lists do not
// reallocate during a search.
constexpr int mostGlyphs = 200;
constexpr int mostPieces = 40;
} // namespace

TextLines::TextLines(const PixelGrid &grid, Fill &fill, qint64 minimumSide, qint64 maximumPixels)
    : m_grid(grid)
    , m_fill(fill)
    , m_minimumSide(minimumSide)
    , m_maximumPixels(maximumPixels)
    , m_inkLimit(inkLimitFor(minimumSide))
{ }

// The most pixels one ink flood may take: a minimum side of 10 gives 10,000. At a side of
// 300,000,000 the product is 9e18, just inside 64 bits, so larger sides get the largest qint64
// instead.
qint64 TextLines::inkLimitFor(qint64 minimumSide)
{
    const qint64 side = std::abs(minimumSide);
    if (side > 300'000'000)
        return std::numeric_limits<qint64>::max();
    return 100 * side * side;
}

bool TextLines::isInk(const uchar *pixel, const Rgba &background) const
{
    return !Colour::within(pixel, background.data(), inkThreshold);
}

// Clamps the columns but not the row: y must already be a row of the grid, which extend() tests
// before calling.
bool TextLines::rowHasInk(int y, int minX, int maxX, const Rgba &background) const
{
    minX = std::max(minX, 0);
    maxX = std::min(maxX, m_grid.width());
    for (int x = minX; x < maxX; ++x) {
        if (isInk(m_grid.pixel(x, y), background))
            return true;
    }
    return false;
}

// Samples every second row and column of the square around the pixel, so a radius of 20 away from
// the grid's edges gives 21 × 21 samples. Samples are grouped by their five-bit key, but the
// answer is the full colour of a real pixel, which later comparisons need.
std::optional<TextLines::Rgba> TextLines::background(int x, int y, qint64 radius)
{
    const qint64 top = std::max<qint64>(y - radius, 0);
    const qint64 bottom = std::min<qint64>(m_grid.height() - 1, y + radius);
    const qint64 left = std::max<qint64>(x - radius, 0);
    const qint64 right = std::min<qint64>(m_grid.width() - 1, x + radius);
    KeyTable &keys = m_fill.keys;
    for (qint64 row = top; row <= bottom; row += 2) {
        const qsizetype start = qsizetype(row) * m_grid.width();
        for (qint64 column = left; column <= right; column += 2)
            keys.add(Colour::key(m_grid.pixelAt(start + column)), start + column);
    }
    const qsizetype sample = keys.mostFrequentFirstSample();
    // Cleared before the early return, because the same table is used again by later steps and
    // searches.
    keys.clear();
    if (sample < 0)
        return std::nullopt;
    const uchar *pixel = m_grid.pixelAt(sample);
    return Rgba { pixel[0], pixel[1], pixel[2], pixel[3] };
}

// Floods the four-connected ink from a start pixel that the caller has already found to be ink and
// inside the grid. The outline counts pixel sides that face background or the grid's edge: a
// single pixel has 4, a bar of 3 × 20 has 46.
std::optional<Letter> TextLines::ink(int x, int y, const Rgba &background, qint64 limit)
{
    const int width = m_grid.width();
    const int height = m_grid.height();
    uchar *seen = m_fill.seen();
    quint32 *visited = m_fill.visited();
    Fill::Point *stack = m_fill.stack();

    const qsizetype start = qsizetype(y) * width + x;
    seen[start] = 1;
    visited[0] = quint32(start);
    stack[0] = { x, y };
    qsizetype taken = 1;
    qsizetype pending = 1;
    qint64 outline = 0;
    PixelRect bounds { x, y, x + 1, y + 1 };

    while (pending > 0) {
        // Tested before each pixel is expanded, and one expansion adds at most four, so the lists
        // never hold more than limit + 4 entries. The marks are cleared on this path too, or the
        // next flood would stop at them.
        if (taken > limit) {
            m_fill.clearSeen(taken);
            return std::nullopt;
        }
        const Fill::Point p = stack[--pending];
        bounds = bounds.united({ p.x, p.y, p.x + 1, p.y + 1 });
        const qsizetype index = qsizetype(p.y) * width + p.x;
        const auto visit = [&](bool inGrid, int nx, int ny, qsizetype neighbour) {
            // This test must come first: at column 0, index - 1 names the last pixel of the row
            // above, not a neighbour.
            if (!inGrid) {
                ++outline;
                return;
            }
            if (seen[neighbour])
                return;
            if (isInk(m_grid.pixelAt(neighbour), background)) {
                seen[neighbour] = 1;
                visited[taken++] = quint32(neighbour);
                stack[pending++] = { nx, ny };
            } else {
                ++outline;
            }
        };
        visit(p.x > 0, p.x - 1, p.y, index - 1);
        visit(p.x + 1 < width, p.x + 1, p.y, index + 1);
        visit(p.y > 0, p.x, p.y - 1, index - width);
        visit(p.y + 1 < height, p.x, p.y + 1, index + width);
    }
    m_fill.clearSeen(taken);
    return Letter { bounds, taken, outline };
}

// Measures the height of the text from its ink per row, ignoring thin rows at either end. With 40
// ink pixels in the busiest row, the top starts at the first row with 2 and the bottom ends at the
// last row with 20, so a few descenders do not add to the size. Without any ink the answer is the
// full height.
int TextLines::textSize(const PixelRect &rect, const Rgba &background)
{
    const int rows = rect.height();
    if (rows < 1)
        return rows;
    std::vector<int> &counts = m_fill.rowInk;
    counts.assign(size_t(rows), 0);
    const int minX = std::max(rect.minX, 0);
    const int maxX = std::min(rect.maxX, m_grid.width());
    int busiest = 0;
    for (int row = 0; row < rows; ++row) {
        const int y = rect.minY + row;
        if (y < 0 || y >= m_grid.height())
            continue;
        int count = 0;
        for (int x = minX; x < maxX; ++x)
            count += isInk(m_grid.pixel(x, y), background) ? 1 : 0;
        counts[size_t(row)] = count;
        busiest = std::max(busiest, count);
    }
    if (busiest < 1)
        return rows;
    // Faint rows count at the top (a twentieth of the busiest row), at the bottom only from half of it.
    int first = 0;
    // Neither loop needs a bounds test: the busiest row passes both thresholds, so first stops at
    // or before it and last at or after it.
    while (counts[size_t(first)] * 20 < busiest)
        ++first;
    int last = rows - 1;
    while (counts[size_t(last)] * 2 < busiest)
        --last;
    return last - first + 1;
}

// The percentage of pixels close to the background, from every second row; a rectangle outside the
// grid gives 0.
int TextLines::share(const Rgba &background, const PixelRect &rect) const
{
    const int minX = std::max(rect.minX, 0);
    const int maxX = std::min(rect.maxX, m_grid.width());
    const int minY = std::max(rect.minY, 0);
    const int maxY = std::min(rect.maxY, m_grid.height());
    qint64 samples = 0;
    qint64 plain = 0;
    for (int y = minY; y < maxY; y += 2) {
        for (int x = minX; x < maxX; ++x) {
            ++samples;
            plain += Colour::within(m_grid.pixel(x, y), background.data(), plainTolerance) ? 1 : 0;
        }
    }
    return samples > 0 ? int(plain * 100 / samples) : 0;
}

// Tests the component's shape first, then grows its box sideways into a line and checks what the
// line is made of. A bar of 3 × 20 has a stroke of about 2.6, within the allowed 1 to 6 for its
// height, and passes the density test because it is narrow.
std::optional<TextLine> TextLines::line(const Letter &letter, const Rgba &background)
{
    const qint64 w = letter.box.width();
    const qint64 h = letter.box.height();
    const qint64 n = letter.pixels;

    // The stroke width, roughly: a letter's area over half its outline.
    const double stroke = 2.0 * double(n) / double(std::max<qint64>(letter.outline, 1));
    if (stroke < 0.05 * double(h) || stroke > 0.3 * double(h))
        return std::nullopt;
    if (h < m_minimumSide / 2)
        return std::nullopt;
    // A dense shape must be a narrow bar (an l or an I), not a filled block.
    if (double(n) >= 0.75 * double(w) * double(h) && double(w) > 0.4 * double(h))
        return std::nullopt;
    if (colours(letter.box, m_grid, m_fill.keys).top < 60)
        return std::nullopt;

    const int gapY = h < 20 ? 1 : int(h / 10);
    // The first growth only knows the letter's height; the two passes after it use the measured
    // text size and a wider gap, to reach across word spaces. For a letter 30 high the gap is 12
    // columns, then 24 for a text size of 30.
    std::optional<PixelRect> grown
        = grow(letter.box, m_grid, h < 8 ? 2 : int(2 * h / 5), gapY, plainTolerance, m_maximumPixels);
    for (int pass = 0; pass < 2 && grown; ++pass) {
        const int size = textSize(*grown, background);
        grown = grow(*grown, m_grid, size < 4 ? 2 : 4 * size / 5, gapY, plainTolerance, m_maximumPixels);
    }
    if (!grown)
        return std::nullopt;
    const PixelRect box = *grown;
    const int size = textSize(box, background);
    // A box hardly wider than the letter it came from has found no neighbours.
    if (box.width() < w + size / 2)
        return std::nullopt;

    // Along the middle row, the line must hold at least three glyphs, none of them a tall thing or a
    // wide filled block.
    std::vector<PixelRect> &glyphs = m_fill.glyphs;
    glyphs.clear();
    const int y = box.minY + box.height() / 2;
    for (int x = box.minX; x < box.maxX; ++x) {
        if (!isInk(m_grid.pixel(x, y), background))
            continue;
        const bool listed = std::any_of(
            glyphs.begin(), glyphs.end(), [&](const PixelRect &glyph) { return glyph.containsPixel(x, y); });
        if (listed)
            continue;
        if (glyphs.size() >= mostGlyphs)
            return std::nullopt;
        const std::optional<Letter> glyph = ink(x, y, background, m_inkLimit);
        if (!glyph)
            return std::nullopt;
        const qint64 gw = glyph->box.width();
        const qint64 gh = glyph->box.height();
        // Small parts such as dots are accepted unjudged. At size 20, a glyph 33 high is too tall,
        // and a filled 10 × 12 block is refused while a 3 × 20 bar passes.
        if (2 * std::max(gw, gh) > size) {
            if (10 * gh > 16 * qint64(size))
                return std::nullopt;
            if (glyph->pixels * 10 >= gw * gh * 8 && 5 * gw > 2 * gh)
                return std::nullopt;
        }
        glyphs.push_back(glyph->box);
    }
    if (glyphs.size() < 3)
        return std::nullopt;
    return TextLine { box, size };
}

// Joins lines one at a time in one direction, 1 for down and -1 for up, widening box in place.
// Each joined line contains ink beyond the box's edge, so every round moves that edge and the loop
// ends at the grid's edge at the latest.
void TextLines::extend(PixelRect &box, int size, int direction, const Rgba &background)
{
    const int height = m_grid.height();
    const int scanRows = std::max(size, 3) / 2;
    // Kept apart from the glyph list, which line() clears and refills while this one is in use.
    std::vector<PixelRect> &pieces = m_fill.pieces;
    for (;;) {
        // Skip blank rows, at most `size` of them.
        int row = direction > 0 ? box.maxY : box.minY - 1;
        bool found = false;
        for (int blank = 0; blank < size; ++blank) {
            if (row < 0 || row >= height)
                return;
            if (rowHasInk(row, box.minX, box.maxX, background)) {
                found = true;
                break;
            }
            row += direction;
        }
        if (!found)
            return;

        // The first rows with ink must start a line of a similar size that overlaps the box.
        pieces.clear();
        bool joined = false;
        for (int scanned = 0; scanned < scanRows && !joined; ++scanned, row += direction) {
            if (row < 0 || row >= height)
                return;
            for (int x = std::max(box.minX, 0); x < std::min(box.maxX, m_grid.width()); ++x) {
                if (pieces.size() >= mostPieces)
                    return; // no further pixel is tested, so the rows run out without a line
                if (!isInk(m_grid.pixel(x, row), background))
                    continue;
                const bool listed = std::any_of(
                    pieces.begin(), pieces.end(), [&](const PixelRect &piece) { return piece.containsPixel(x, row); });
                if (listed)
                    continue;
                const std::optional<Letter> piece = ink(x, row, background, m_inkLimit);
                if (!piece)
                    return;
                const std::optional<TextLine> next = line(*piece, background);
                if (!next) {
                    // A piece that starts no line, such as an accent, does not end the scan; its
                    // box is remembered so that it is not flooded again.
                    pieces.push_back(piece->box);
                    continue;
                }
                const bool overlaps = next->box.minX < box.maxX && next->box.maxX > box.minX;
                // Sizes are compared with the first line's, so they cannot drift from line to
                // line: 20 accepts 14 to 26.
                if (!overlaps || 10 * std::abs(qint64(next->size) - size) > 3 * qint64(size))
                    return;
                box = box.united(next->box);
                joined = true;
                break;
            }
        }
        if (!joined)
            return;
    }
}

// The pixel must lie in the grid, since row y is read without a test.
std::optional<TextLine> TextLines::heading(int x, int y)
{
    const std::optional<Rgba> background = this->background(x, y, 2 * m_minimumSide);
    if (!background)
        return std::nullopt;

    // The ink nearest the pointer on its own row, left before right at the same distance.
    std::optional<Fill::Point> start;
    const qint64 reach = 2 * m_minimumSide;
    for (qint64 d = 0; d <= reach && !start; ++d) {
        if (x - d < 0 && x + d >= m_grid.width())
            break;
        const qint64 candidates[2] = { x - d, x + d };
        for (int i = 0; i < (d == 0 ? 1 : 2); ++i) {
            const qint64 column = candidates[i];
            if (column >= 0 && column < m_grid.width() && isInk(m_grid.pixel(int(column), y), *background)) {
                start = Fill::Point { int(column), y };
                break;
            }
        }
    }
    if (!start)
        return std::nullopt;

    const std::optional<Letter> letter = ink(start->x, start->y, *background, m_inkLimit);
    if (!letter)
        return std::nullopt;
    const std::optional<TextLine> first = line(*letter, *background);
    // line() accepts a letter of half the minimum side; the whole line must measure about a tenth
    // more than that side.
    if (!first || first->size < m_minimumSide * 11 / 10)
        return std::nullopt;

    PixelRect box = first->box;
    extend(box, first->size, 1, *background);
    extend(box, first->size, -1, *background);

    // The starting ink may lie up to `reach` columns away, so the box need not hold the pixel. The
    // area is tested again because grow() limits single lines, not their union.
    if (!box.containsPixel(x, y) || qint64(box.width()) * box.height() > m_maximumPixels)
        return std::nullopt;
    if (share(*background, box) < 50 || colours(box, m_grid, m_fill.keys).top < 60)
        return std::nullopt;
    return TextLine { box, first->size };
}

} // namespace ObjectSnap
