#pragma once

#include "FramewrightPixels/Redaction/EditorRedactionMode.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>

#include <optional>

// The cover picture of one redaction box and the rectangle it covers, in image points (origin top
// left, y down), snapped to whole pixels. The picture has the covered area's pixel size.
struct RedactionPatch
{
    QImage image;
    QRectF rect;
};

// The pixel work of redaction boxes: rendering a cover picture from a capture's pixels and pasting
// covers into a capture. Pure functions of their arguments; failure is an absent result. Pictures made
// here are 8-bit premultiplied ARGB in the source's colour space (sRGB when the source has none).
namespace EditorRedaction {

// The cover of `rect` (image points) over `source`, whose pixels per image point are `scale`. Absent
// when less than a whole pixel of the image lies under the rectangle.
std::optional<RedactionPatch> patch(const QImage &source, const QRectF &rect, double scale, EditorRedactionMode mode);

// The source with every patch pasted in order, each replacing the pixels under it (a later one wins
// where they overlap). With no patches, the source itself (the same data: callers compare cacheKey()).
std::optional<QImage> apply(const QList<RedactionPatch> &patches, const QImage &source, double scale);

// A transparent picture of that pixel size in the colour space `like` has (else sRGB); absent when it
// cannot be made.
std::optional<QImage> bitmap(int width, int height, const QImage &like);

// The whole pixels a rectangle of image points touches, cut to the image.
QRect pixelRect(const QRectF &rect, double scale, const QImage &image);

} // namespace EditorRedaction
