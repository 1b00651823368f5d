/*
 * Decides which part of a capture a tile shows and what its texts say, as plain functions without
 * state. For the picture, anchor() picks the edge to keep from the capture's proportions, and
 * crop() turns that into a source rectangle for the painter. The current time and the locale are
 * passed in, so equal arguments give equal texts.
 */
#include "Framewright/History/CaptureHistoryTileLook.h"

#include "FramewrightCore/Library/CaptureHistoryFilter.h"
#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Library/LibraryFormat.h"

namespace CaptureHistoryTileLook {

// A tile is 208 × 130, a ratio of 1.6. A 1000 × 1000 capture (1.0) keeps its top, 2560 × 1080
// (about 2.37) its start, and 1440 × 900 (1.6) its middle. Ratios of exactly 1.28 or 2.0 count as
// centre.
Anchor anchor(const LibraryItem &item, const QSize &thumbnail)
{
    double width = 0;
    double height = 0;
    // Both sides must be recorded and at least 1; a half-known size falls back to the thumbnail.
    if (item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1) {
        width = double(*item.pixelWidth);
        height = double(*item.pixelHeight);
    } else if (!thumbnail.isEmpty()) {
        width = thumbnail.width();
        height = thumbnail.height();
    } else {
        return Anchor::centre;
    }
    if (height <= 0)
        return Anchor::centre;
    const double ratio = width / height;
    if (ratio < 1.28)
        return Anchor::top;
    if (ratio > 2.0)
        return Anchor::leading;
    return Anchor::centre;
}

QRectF crop(const QSizeF &picture, const QSizeF &tile, Anchor anchor)
{
    // An empty size would lead to a division by zero below, so the whole picture is returned
    // instead.
    if (picture.isEmpty() || tile.isEmpty())
        return QRectF(QPointF(0, 0), picture);
    // Fill: the scale at which the picture covers the tile; what overflows is cut at the anchor.
    const qreal scale = std::max(tile.width() / picture.width(), tile.height() / picture.height());
    // The tile's size in picture pixels. For a 768 × 768 picture and a 208 × 130 tile the scale is
    // about 0.271, which shows 768 × 480 and leaves 288 spare rows; the top anchor cuts them all
    // from the bottom, the centre 144 from either end. The spare is zero in the direction that set
    // the scale.
    const QSizeF shown(tile.width() / scale, tile.height() / scale);
    const qreal spareX = picture.width() - shown.width();
    const qreal spareY = picture.height() - shown.height();
    switch (anchor) {
    case Anchor::top:
        return QRectF(QPointF(spareX / 2, 0), shown);
    case Anchor::leading:
        return QRectF(QPointF(0, spareY / 2), shown);
    case Anchor::centre:
        break;
    }
    return QRectF(QPointF(spareX / 2, spareY / 2), shown);
}

QString mediaLabel(LibraryMediaKind kind, std::optional<double> duration)
{
    switch (kind) {
    case LibraryMediaKind::gif:
        // Tests whether a duration is known, not whether it is above zero, so a known length of 0
        // is still formatted.
        return duration ? QStringLiteral("GIF \u00b7 ") + LibraryFormat::duration(*duration) : QStringLiteral("GIF");
    case LibraryMediaKind::movie:
        return duration ? LibraryFormat::duration(*duration) : QStringLiteral("Recording");
    case LibraryMediaKind::image:
        break;
    }
    return QString();
}

QString accessibleLabel(const LibraryItem &item, const QDateTime &now, const QLocale &locale)
{
    QString label
        = LibraryItems::kindWord(item) + QStringLiteral(", ") + CaptureHistoryFormat::ago(item.createdAt, now, locale);
    if (item.app)
        label += QStringLiteral(", from ") + item.app->name;
    return label;
}

QString tooltip(const LibraryItem &item)
{
    return item.app ? QStringLiteral("From ") + item.app->summary() : QString();
}

} // namespace CaptureHistoryTileLook
