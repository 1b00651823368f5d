#pragma once

#include <QSize>

#include <optional>

// What can be read from a capture file without showing it: its pixel size, the length of a movie or an
// animated GIF, and the file's size. A fact that cannot be read is absent.
struct LibraryMediaInfo
{
    std::optional<QSize> pixelSize;
    std::optional<double> duration; // seconds
    std::optional<qint64> fileSize; // bytes

    friend bool operator==(const LibraryMediaInfo &, const LibraryMediaInfo &) = default;
};
