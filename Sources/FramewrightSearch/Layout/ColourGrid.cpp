/*
 * Reduces an image to a small grid of colour keys and answers questions about where it differs
 * from its page colour or changes between neighbours. pictureArea takes the commonest key as the
 * page, masks out the text cells, gets a starting rectangle from largestArea and grows it side by
 * side. busyShare looks at neighbouring cells instead and needs no page colour. Both rely on
 * covered to turn text boxes into cell indices, and on the list holding rows × 128 keys in row
 * order.
 */
#include "FramewrightSearch/Layout/ColourGrid.h"

#include "FramewrightSearch/Layout/ScreenshotLayout.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

std::optional<ColourGrid> ColourGrid::of(const QImage &image)
{
    if (image.width() < 1 || image.height() < 1)
        return std::nullopt;
    // A 1920 × 1080 image gives 0.5625 × 128 = 72 rows, so its cells are square. A 3000 × 100 one
    // would give 4 and is raised to 8, which makes its cells flatter than they are wide.
    const double ratio = double(image.height()) / double(image.width()) * columnCount;
    const int rows = std::clamp(int(std::round(ratio)), 8, 128);
    const QImage raster = ScreenshotPixels::rasterise(image, QSize(columnCount, rows));
    if (raster.isNull())
        return std::nullopt;
    QList<int> cells;
    cells.reserve(columnCount * rows);
    for (int y = 0; y < rows; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(raster.constScanLine(y));
        for (int x = 0; x < columnCount; ++x) {
            const QRgb pixel = line[x];
            // The top four bits of each channel are kept: red 255, green 128 and blue 16 become
            // 15, 8 and 1, the key 0xF81.
            cells.append(((qRed(pixel) >> 4) << 8) | ((qGreen(pixel) >> 4) << 4) | (qBlue(pixel) >> 4));
        }
    }
    return ColourGrid(rows, std::move(cells));
}

bool ColourGrid::differ(int a, int b)
{
    // Channels are compared one by one, as the difference of whole keys would weigh red far above
    // blue. 0x777 and 0x786 count as alike, 0x777 and 0x797 do not.
    for (int shift : { 8, 4, 0 }) {
        if (std::abs(((a >> shift) & 0xF) - ((b >> shift) & 0xF)) >= 2)
            return true;
    }
    return false;
}

QList<int> ColourGrid::covered(const QList<QRectF> &textLines, int margin) const
{
    QList<int> indices;
    const int columns = columnCount;
    for (const QRectF &box : textLines) {
        // Boxes measure y upward and rows count downward, so the box's upper edge gives the first
        // row. With 72 rows and a box from 0.85 to 0.9, the rows are 7 to 10 before the margin.
        const int top = std::max(int((1.0 - box.bottom()) * m_rows) - margin, 0); // box.bottom() is maxY
        const int bottom = std::min(int((1.0 - box.top()) * m_rows) + margin, m_rows - 1);
        const int left = std::max(int(box.left() * columns) - margin, 0);
        const int right = std::min(int(box.right() * columns) + margin, columns - 1);
        // Clamping leaves an empty range for a box that lies beyond the grid, and such a box adds
        // nothing.
        if (bottom < top || right < left)
            continue;
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                indices.append(row * columns + column);
    }
    return indices;
}

std::optional<ColourGrid::Area> ColourGrid::largestArea(const QList<bool> &mask) const
{
    const int columns = columnCount;
    QList<int> run(columns + 1, 0);
    std::optional<Area> best;
    qint64 bestArea = 0;
    for (int row = 0; row < m_rows; ++row) {
        // Each entry counts the true cells in an unbroken run upward from this row. The spare last
        // entry stays 0, so that the final step of the scan below closes the runs still on the
        // stack.
        for (int column = 0; column < columns; ++column)
            run[column] = mask.value(row * columns + column) ? run[column] + 1 : 0;
        QList<int> stack;
        for (int i = 0; i <= columns; ++i) {
            while (!stack.isEmpty() && run[i] < run[stack.last()]) {
                const int height = run[stack.takeLast()];
                const int left = stack.isEmpty() ? 0 : stack.last() + 1;
                const int width = i - left;
                const qint64 area = qint64(width) * height;
                // The shape is tested per candidate, so a large but thin one cannot displace a
                // smaller one: 30 × 5 is passed over because 30 exceeds 25.
                const bool shapely = std::max(width, height) <= 5 * std::min(width, height);
                if (area >= 1 && (!best || area > bestArea) && shapely) {
                    best = Area { left, row - height + 1, width, height };
                    bestArea = area;
                }
            }
            if (stack.isEmpty() || run[i] != run[stack.last()] || run[i] == 0)
                stack.append(i);
        }
    }
    return best;
}

std::optional<ColourGrid::Area> ColourGrid::pictureArea(const QList<QRectF> &textLines) const
{
    if (m_cells.isEmpty())
        return std::nullopt;
    QHash<int, int> counts;
    for (int key : m_cells)
        ++counts[key];
    int background = m_cells.first();
    int highest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Equal counts go to the lower key, since the order in which QHash is walked is not fixed
        // and would otherwise change the result from run to run.
        if (it.value() > highest || (it.value() == highest && it.key() < background)) {
            highest = it.value();
            background = it.key();
        }
    }

    const int columns = columnCount;
    QList<bool> differing(m_cells.size());
    for (qsizetype i = 0; i < m_cells.size(); ++i)
        differing[i] = differ(m_cells[i], background);
    // Two masks are kept: one with every cell unlike the page, one with the text cells cleared.
    // The start comes from the second, so a block of text is not taken for a picture.
    QList<bool> busy = differing;
    for (int index : covered(textLines, 0))
        busy[index] = false;

    std::optional<Area> start = largestArea(busy);
    if (!start)
        return std::nullopt;
    Area area = *start;

    // A strip belongs to the picture when enough of it differs from the page, text or not, and a little
    // of it is not text.
    auto filled = [&](int column, int row, int width, int height) {
        const int n = width * height;
        int differ = 0;
        int set = 0;
        for (int r = row; r < row + height; ++r) {
            for (int c = column; c < column + width; ++c) {
                differ += differing[r * columns + c] ? 1 : 0;
                set += busy[r * columns + c] ? 1 : 0;
            }
        }
        // For a strip of 40 cells this asks for at least 6 that differ and 2 of them outside text.
        // A strip of nothing but text fails the second test, which stops the growth there.
        return differ >= 0.15 * n && set >= 0.05 * n;
    };

    // Growing one side lengthens the strips tested on the others, so passes repeat until none of
    // the four moves. The grid's edges bound the growth, but the result may end up thinner than
    // 1:5.
    for (bool changed = true; changed;) {
        changed = false;
        if (area.row > 0 && filled(area.column, area.row - 1, area.width, 1)) {
            --area.row;
            ++area.height;
            changed = true;
        }
        if (area.row + area.height < m_rows && filled(area.column, area.row + area.height, area.width, 1)) {
            ++area.height;
            changed = true;
        }
        if (area.column > 0 && filled(area.column - 1, area.row, 1, area.height)) {
            --area.column;
            ++area.width;
            changed = true;
        }
        if (area.column + area.width < columns && filled(area.column + area.width, area.row, 1, area.height)) {
            ++area.width;
            changed = true;
        }
    }
    return area;
}

double ColourGrid::busyShare(const QList<QRectF> &textLines) const
{
    const int columns = columnCount;
    // One extra cell around each line keeps the soft edges of letters out of the count; the set
    // makes overlapping boxes harmless and the lookup quick.
    const QList<int> coveredCells = covered(textLines, 1);
    const std::set<int> text(coveredCells.cbegin(), coveredCells.cend());
    qint64 counted = 0;
    qint64 busy = 0;
    // The last row and column are left out, as they have no neighbour below or to the right.
    for (int row = 0; row + 1 < m_rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            const int index = row * columns + column;
            if (text.count(index))
                continue;
            ++counted;
            if (differ(m_cells[index], m_cells[index + 1]) || differ(m_cells[index], m_cells[index + columns]))
                ++busy;
        }
    }
    // When text covers everything, the share is 0 and the page reads as quiet.
    return counted == 0 ? 0.0 : double(busy) / double(counted);
}
