#pragma once

#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryMediaInfo.h"

#include <QList>
#include <QRect>
#include <QUuid>

#include <optional>

// The library grid's columns for the width of its content column (side paddings included): columns
// of at least 156 points, 16 points apart, one more for every further 172 points.
struct LibraryGridLayout
{
    static constexpr int minimumCell = 156;
    static constexpr int gap = 16;
    static constexpr int sidePadding = 20;

    int columns = 1;
    int cell = minimumCell;

    // Every width that is not a finite number gives one column of 156.
    static LibraryGridLayout forWidth(double width);

    // A tile's width: the hero tile spans two columns and their gap when there are two.
    int tileWidth(bool hero) const;
    // The well of an ordinary tile: three quarters of the cell.
    int baseWellHeight() const;
    // The hero's well follows the picture's height-to-width ratio within an ordinary well and twice
    // that plus 34; a ratio that is no positive finite number counts as 16:9.
    int heroWellHeight(double ratio) const;
    // The thumbnail's longer side asked for a tile: twice its width up to a multiple of 128, at most 2048.
    static int thumbnailPixels(int tileWidth);

    friend bool operator==(const LibraryGridLayout &, const LibraryGridLayout &) = default;
};

namespace LibraryHero {

constexpr double defaultRatio = 0.5625;

// The hero picture's height-to-width ratio: the record's pixel size, else the facts read of the file;
// 16:9 when neither gives a usable size (a width of zero included).
double ratio(const LibraryItem &item, const std::optional<LibraryMediaInfo> &info);

} // namespace LibraryHero

// One tile's place in the laid-out grid, in content coordinates (the scroll offset not applied).
struct LibraryTilePlace
{
    QUuid id;
    int section = 0;
    int index = 0; // within its section
    bool hero = false;
    QRect frame; // the well and the caption
    int wellHeight = 0;
    // As LibraryModel::tileSlots() counts them: rows over the whole grid, columns within a row.
    int row = 0;
    int firstColumn = 0;
    int lastColumn = 0;

    QRect well() const { return { frame.topLeft(), QSize(frame.width(), wellHeight) }; }
};

struct LibraryHeadingPlace
{
    int section = 0;
    QRect frame;
};

// The whole grid of day sections laid out for one width, with no widget per tile: headings, a hero row
// in the first section (the newest capture twice as wide, then as many ordinary tiles as fit beside
// it), then rows of ordinary tiles. Pure; the view paints and hit-tests from it.
struct LibrarySectionLayout
{
    static constexpr int headingHeight = 34;
    static constexpr int firstHeadingTop = 22;
    static constexpr int headingTop = 30;
    static constexpr int headingBottom = 14;
    static constexpr int rowGap = 20;
    static constexpr int bottomPadding = 24;
    static constexpr int captionHeight = 16;
    static constexpr int heroCaptionHeight = 21;
    static constexpr int captionGap = 7;
    static constexpr int heroCaptionGap = 8;

    LibraryGridLayout grid;
    QList<LibraryHeadingPlace> headings;
    QList<LibraryTilePlace> tiles; // in display order, which is also top to bottom
    int height = 0;

    // sections: the ids of each section's items in display order.
    static LibrarySectionLayout make(const QList<QList<QUuid>> &sections, double width, double heroRatio);

    // The tile under a point, if any.
    std::optional<int> tileAt(const QPoint &point) const;
    // The indexes of the tiles that meet the band [top, bottom).
    std::pair<int, int> tilesBetween(int top, int bottom) const;
    std::optional<int> indexOf(const QUuid &id) const;
};
