/*
 * Computes where the headings and tiles of the library grid go, and answers which tiles lie at a
 * point or in a band. forWidth() turns a width into columns and a cell size; make() walks the
 * sections with a running y and row and records a frame for each tile. The lookups then search
 * that finished list, and rely on make() having appended the tiles from top to bottom.
 */
#include "Framewright/Library/Window/LibraryGridLayout.h"

#include <algorithm>
#include <cmath>

LibraryGridLayout LibraryGridLayout::forWidth(double width)
{
    // Infinity would overflow the column count just as NaN has no columns: both get the one column.
    if (!std::isfinite(width))
        width = 0;
    const double usable = std::max(width - 2 * sidePadding, double(minimumCell));
    LibraryGridLayout layout;
    // n cells need n - 1 gaps, so one gap is added before dividing by cell plus gap. A width of
    // 1000 leaves 960 usable: 976 / 172 gives 5 columns, and the cell becomes (960 - 64) / 5 =
    // 179, rounded down so that the row never exceeds the width.
    const double columns = std::floor((usable + gap) / (minimumCell + gap));
    // Capped while still a double, since converting a value too large for int is undefined.
    layout.columns = std::max(int(std::min(columns, 10000.0)), 1);
    layout.cell = int(std::floor((usable - (layout.columns - 1) * gap) / layout.columns));
    return layout;
}

int LibraryGridLayout::tileWidth(bool hero) const
{
    return hero && columns >= 2 ? 2 * cell + gap : cell;
}

int LibraryGridLayout::baseWellHeight() const
{
    return int(std::round(cell * 0.75));
}

int LibraryGridLayout::heroWellHeight(double ratio) const
{
    if (!std::isfinite(ratio) || ratio <= 0)
        ratio = LibraryHero::defaultRatio;
    const int base = baseWellHeight();
    // The 16 is the picture's inset of 8 on both sides, taken off the width and put back on the
    // height. With a cell of 179 the hero is 374 wide: 358 * 0.5625 + 16 rounds to 217, within the
    // bounds 134 and 302.
    const double height = std::round((tileWidth(true) - 16) * ratio + 16);
    return int(std::clamp(height, double(base), double(2 * base + 34)));
}

int LibraryGridLayout::thumbnailPixels(int tileWidth)
{
    // A tile 179 wide needs 358 pixels: (358 + 127) / 128 is 3 steps, so 384.
    const int steps = (2 * std::max(tileWidth, 1) + 127) / 128;
    return std::min(steps * 128, 2048);
}

double LibraryHero::ratio(const LibraryItem &item, const std::optional<LibraryMediaInfo> &info)
{
    if (item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1)
        return double(*item.pixelHeight) / double(*item.pixelWidth);
    // A file whose facts give no width has no ratio of its own.
    if (info && info->pixelSize && info->pixelSize->width() > 0 && info->pixelSize->height() > 0)
        return double(info->pixelSize->height()) / double(info->pixelSize->width());
    return defaultRatio;
}

LibrarySectionLayout LibrarySectionLayout::make(const QList<QList<QUuid>> &sections, double width, double heroRatio)
{
    LibrarySectionLayout result;
    result.grid = LibraryGridLayout::forWidth(width);
    const LibraryGridLayout &grid = result.grid;
    const int n = grid.columns;
    const int left = LibraryGridLayout::sidePadding;
    const int step = grid.cell + LibraryGridLayout::gap;
    const int ordinaryHeight = grid.baseWellHeight() + captionGap + captionHeight;
    int y = 0;
    int row = 0;
    // y and row are captured by reference, so a tile lands on the row the loops below have
    // reached.
    const auto ordinaryTile = [&](const QList<QUuid> &ids, int section, int index, int column) {
        LibraryTilePlace tile;
        tile.id = ids.at(index);
        tile.section = section;
        tile.index = index;
        tile.wellHeight = grid.baseWellHeight();
        tile.frame = QRect(left + column * step, y, grid.cell, ordinaryHeight);
        tile.row = row;
        tile.firstColumn = tile.lastColumn = column;
        return tile;
    };
    for (int s = 0; s < sections.size(); ++s) {
        const QList<QUuid> &ids = sections.at(s);
        y += s == 0 ? firstHeadingTop : headingTop;
        result.headings.append(
            { s, QRect(left, y, std::max(grid.columns * step - LibraryGridLayout::gap, 0), headingHeight) });
        y += headingHeight + headingBottom;
        int next = 0;
        if (s == 0 && !ids.isEmpty()) {
            // The hero row: the newest capture, then as many ordinary tiles as fit beside it.
            const int heroWell = grid.heroWellHeight(heroRatio);
            const int heroWidth = grid.tileWidth(true);
            const int heroSpan = n >= 2 ? 2 : 1;
            LibraryTilePlace hero;
            hero.id = ids.first();
            hero.section = s;
            hero.index = 0;
            hero.hero = true;
            hero.wellHeight = heroWell;
            hero.frame = QRect(left, y, heroWidth, heroWell + heroCaptionGap + heroCaptionHeight);
            hero.row = row;
            hero.lastColumn = heroSpan - 1;
            result.tiles.append(hero);
            int rowHeight = hero.frame.height();
            next = 1;
            for (int column = heroSpan; column < n && next < ids.size(); ++column, ++next) {
                result.tiles.append(ordinaryTile(ids, s, next, column));
                rowHeight = std::max(rowHeight, ordinaryHeight);
            }
            y += rowHeight;
            ++row;
            if (next < ids.size())
                y += rowGap;
        }
        // The loop header advances next alone; column starts again when a row is full or the
        // section ends. That same branch moves y down, so a half-filled last row still takes its
        // full height, but no gap follows it.
        for (int column = 0; next < ids.size(); ++next) {
            result.tiles.append(ordinaryTile(ids, s, next, column));
            if (++column == n || next + 1 == ids.size()) {
                column = 0;
                y += ordinaryHeight;
                ++row;
                if (next + 1 < ids.size())
                    y += rowGap;
            }
        }
        // An empty section has a heading and no tiles, yet it takes one row number.
        if (ids.isEmpty())
            ++row;
    }
    result.height = y + bottomPadding;
    return result;
}

std::optional<int> LibrarySectionLayout::tileAt(const QPoint &point) const
{
    // A band one unit high narrows the search to one row; the frame test then rejects gaps and the
    // space under a shorter tile.
    const auto [first, last] = tilesBetween(point.y(), point.y() + 1);
    for (int i = first; i < last; ++i) {
        if (tiles.at(i).frame.contains(point))
            return i;
    }
    return std::nullopt;
}

std::pair<int, int> LibrarySectionLayout::tilesBetween(int top, int bottom) const
{
    // Tiles come row by row, so their tops never decrease; a row's tiles may differ in height only in
    // the hero row, which is the first one.
    const auto begin = std::lower_bound(tiles.cbegin(), tiles.cend(), top, [this](const LibraryTilePlace &tile, int y) {
        // The binary search needs an answer that flips once along the list. With a hero from 70 to
        // 316 and its neighbour ending at 227, a band starting at 250 would pass the neighbour but
        // not the hero, so tiles in the first row all count as reaching down to the hero's bottom.
        const int rowBottom = tile.row == (tiles.isEmpty() ? -1 : tiles.first().row)
            ? tile.frame.top() + std::max(tile.frame.height(), tiles.first().frame.height())
            : tile.frame.bottom() + 1;
        return rowBottom <= y;
    });
    const auto end = std::lower_bound(
        begin, tiles.cend(), bottom, [](const LibraryTilePlace &tile, int y) { return tile.frame.top() < y; });
    return { int(begin - tiles.cbegin()), int(end - tiles.cbegin()) };
}

std::optional<int> LibrarySectionLayout::indexOf(const QUuid &id) const
{
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i).id == id)
            return i;
    }
    return std::nullopt;
}
