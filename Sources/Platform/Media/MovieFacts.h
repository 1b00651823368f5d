#pragma once

#include <QSize>
#include <QString>

#include <optional>

// The length and the upright frame size of a movie, read through FFmpeg without decoding a frame.
// Thread-safe.
struct MovieFacts
{
    std::optional<double> duration; // seconds
    std::optional<QSize> pixelSize; // turned as the file's display matrix says

    static MovieFacts read(const QString &path);
};
