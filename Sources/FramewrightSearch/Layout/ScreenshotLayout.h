#pragma once

#include "FramewrightSearch/Layout/ScreenshotText.h"

#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

// What kind of screenshot the model is shown: a picture inside a page of text (a photo on a web page;
// the model then sees only the picture, and the page's headline goes into the prompt), a picture, or a
// page of text. Decided on a coarse colour grid and the text line boxes, before any model runs.
struct ScreenshotLayout
{
    enum class Kind { pictureInPage, picture, text };

    Kind kind = Kind::picture;
    QRectF picture; // pictureInPage: the picture in image pixels, origin top left

    static ScreenshotLayout pictureInPage(const QRectF &rect) { return { Kind::pictureInPage, rect }; }
    static ScreenshotLayout plainPicture() { return { Kind::picture, {} }; }
    static ScreenshotLayout textPage() { return { Kind::text, {} }; }

    static ScreenshotLayout read(const QImage &image, ScreenshotText &text);
    static ScreenshotLayout read(const QImage &image, const QList<QRectF> &textLines);

    // The page's headline: the tallest line of at least two words outside the picture, without double
    // quotes, at most 100 characters (cut between characters as people see them). Nothing when none.
    static std::optional<QString> headline(const QImage &image, const QRectF &picture, ScreenshotText &text);
    static std::optional<QString> headline(const QList<ScreenshotText::Line> &lines, const QRectF &normalisedPicture);

    // Exact, unlike QRectF's own comparison.
    friend bool operator==(const ScreenshotLayout &a, const ScreenshotLayout &b)
    {
        return a.kind == b.kind && a.picture.x() == b.picture.x() && a.picture.y() == b.picture.y()
            && a.picture.width() == b.picture.width() && a.picture.height() == b.picture.height();
    }
};

// The cheap tests and the picture handed to the model.
namespace ScreenshotPixels {

// One flat colour (every channel within 4 levels on a 32 × 32 raster): nothing to search for.
bool isFlat(const QImage &image);
// No visible edge anywhere (neighbours within 12 grey levels on a raster of at most 256 pixels): no note.
bool hasNothingInIt(const QImage &image);
// The size the model gets: at most 1,120 pixels on the longer side, never enlarged.
QSize encodedSize(const QSize &size);
// Writes the picture as PNG at that size, on white; false on any failure.
bool encode(const QImage &image, const QString &path);
// The image drawn scaled into a raster of `size` filled with opaque white first (transparency reads as white).
QImage rasterise(const QImage &image, const QSize &size);

} // namespace ScreenshotPixels
