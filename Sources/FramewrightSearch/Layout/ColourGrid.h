#pragma once

#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

// A coarse colour raster of a screenshot: 128 columns, 8 to 128 rows after its aspect ratio, each cell
// a 12-bit colour key (4 bits of red, green and blue). The layout finds pictures and busy areas on it.
class ColourGrid
{
public:
    // A rectangle of cells.
    struct Area
    {
        int column = 0;
        int row = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Area &, const Area &) = default;
    };

    static constexpr int columnCount = 128;

    // Nothing for an image less than one pixel wide or high.
    static std::optional<ColourGrid> of(const QImage &image);
    // For tests: cells given directly, row by row from the top.
    ColourGrid(int rows, QList<int> cells) : m_rows(rows), m_cells(std::move(cells)) { }

    int columns() const { return columnCount; }
    int rows() const { return m_rows; }
    const QList<int> &cells() const { return m_cells; }

    // Two keys differ when one channel's 4-bit levels are 2 or more apart.
    static bool differ(int a, int b);

    // The largest picture-like area that is not text, grown to the picture's edges; nothing when none.
    std::optional<Area> pictureArea(const QList<QRectF> &textLines) const;
    // The largest rectangle of true cells whose sides are at most 1:5; the first among equals.
    std::optional<Area> largestArea(const QList<bool> &mask) const;
    // The indices of the cells under the text lines, each widened by `margin` cells (repeats kept).
    QList<int> covered(const QList<QRectF> &textLines, int margin) const;
    // The share of cells outside text whose colour changes to the right or below.
    double busyShare(const QList<QRectF> &textLines) const;

private:
    int m_rows = 0;
    QList<int> m_cells;
};
