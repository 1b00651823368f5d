#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QDateTime>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <optional>

// Where the media viewer puts its picture and how large its window opens, and its subtitle.
namespace MediaViewerLayout {

// Space around the framed media on every side.
constexpr int margin = 24;
constexpr QSize minimumContent { 640, 420 };
// Media is never shown larger than this box (less the margins and the window's chrome).
constexpr QSize largestContent { 1232 + 2 * margin, 820 };
// Below this width the subtitle leaves out the date.
constexpr int widthForDate = 820;

// The media's size in points: a movie's pixels shown at the screen's scale, a GIF's pixels as they
// are; 1280 × 720 when the size is unknown or empty.
QSizeF mediaSize(LibraryMediaKind kind, const std::optional<QSize> &pixelSize, qreal screenScale);
// The frame of media of proportions `aspect` in a stage of `bounds`: as large as fits inside the
// margins, centred, in whole points. Empty when either is empty.
QRect frame(const QRect &bounds, const QSizeF &aspect);
// The window's content size for media of `media` points, with `chrome` points of toolbar and strips
// above and below the stage, limited to the screen's `available` size when there is a screen.
QSize contentSize(const QSizeF &media, int chrome, const std::optional<QSize> &available);

// "Today, 14:05 · 0:12 · 1920 × 1080 · Loops", each part only when known (the date only in a wide
// window; "Loops" only for a GIF).
QString subtitle(const QDateTime &createdAt, bool wide, const std::optional<double> &duration,
    const std::optional<QSize> &pixelSize, bool isGif);

} // namespace MediaViewerLayout
