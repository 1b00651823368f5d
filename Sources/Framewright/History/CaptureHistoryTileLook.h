#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// What a capture-history tile shows, worked out apart from its drawing.
namespace CaptureHistoryTileLook {

// Where the picture is cropped to the tile: tall and near-square captures show their top, very wide
// ones their start, the rest their middle.
enum class Anchor { top, leading, centre };

// From the record's pixel size, else the loaded thumbnail's; the centre when neither is known.
Anchor anchor(const LibraryItem &item, const QSize &thumbnail);
// The part of a picture of that size that fills a tile of the given size, cropped at the anchor.
QRectF crop(const QSizeF &picture, const QSizeF &tile, Anchor anchor);
// The caption of a movie or GIF: its duration once known, its kind word until then.
QString mediaLabel(LibraryMediaKind kind, std::optional<double> duration);
// "Window, Just now, from Mail".
QString accessibleLabel(const LibraryItem &item, const QDateTime &now, const QLocale &locale);
// "From Mail · Inbox", or nothing without an application.
QString tooltip(const LibraryItem &item);

} // namespace CaptureHistoryTileLook
