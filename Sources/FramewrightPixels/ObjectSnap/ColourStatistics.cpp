/*
 * Tallies the colour keys of every second pixel of every second row in a KeyTable, then reduces
 * the tally to two figures; the shorter overload supplies a temporary table.
 */
#include "FramewrightPixels/ObjectSnap/ColourStatistics.h"

#include "FramewrightPixels/ObjectSnap/KeyTable.h"
#include "FramewrightPixels/ObjectSnap/PixelColour.h"

namespace ObjectSnap {

ColourStatistics colours(const PixelRect &rect, const PixelGrid &grid)
{
    KeyTable table;
    return colours(rect, grid, table);
}

ColourStatistics colours(const PixelRect &rect, const PixelGrid &grid, KeyTable &table)
{
    const int minX = std::max(rect.minX, 0);
    const int minY = std::max(rect.minY, 0);
    const int maxX = std::min(rect.maxX, grid.width());
    const int maxY = std::min(rect.maxY, grid.height());
    qint64 samples = 0;
    for (int y = minY; y < maxY; y += 2) {
        const qsizetype row = qsizetype(y) * grid.width();
        for (int x = minX; x < maxX; x += 2) {
            table.add(Colour::key(grid.pixelAt(row + x)), row + x);
            ++samples;
        }
    }
    ColourStatistics statistics;
    statistics.distinct = table.distinct();
    // Integer division rounds down: 5 of 7 samples give 71. Without samples the default stays.
    if (samples > 0)
        statistics.top = int(table.topThreeSum() * 100 / samples);
    // Clear only after both figures are read, since they come from the table.
    table.clear();
    return statistics;
}

} // namespace ObjectSnap
