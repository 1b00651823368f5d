#pragma once

#include <QColor>
#include <QImage>

#include <optional>

// What the desktop covers and the window backdrops show: exactly one of a picture, drawn at its own
// size, or a colour.
struct WallpaperFill
{
    QImage image;
    std::optional<QColor> color;
};
