/*
 * Draws a mark once, through its annotation, into an image just large enough for the part inside
 * the canvas, and hands it back with its place in points. For a solid picture, a second pass makes
 * the visible pixels opaque and collects them as a region, which is then moved from the image's
 * origin to the canvas's.
 */
#include "Framewright/Recording/DrawingCanvasPicture.h"

#include "Framewright/Editor/EditorAnnotation.h"
#include "FramewrightCore/Ink/InkShape.h"

#include <QPainter>
#include <QTransform>

#include <vector>

namespace {

// Every pixel that shows anything becomes opaque, and the pixels that show, as a region of points.
QRegion solidify(QImage &image)
{
    // Straight alpha is needed here: raising a premultiplied pixel to 255 would keep its darkened
    // colour.
    image = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        int start = -1;
        // One step past the last column closes a run that reaches the right edge.
        for (int x = 0; x <= image.width(); ++x) {
            const bool painted = x < image.width() && qAlpha(line[x]) > 0;
            if (painted)
                line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255);
            if (painted && start < 0)
                start = x;
            else if (!painted && start >= 0) {
                runs.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    QRegion region;
    if (!runs.empty())
        region.setRects(runs.data(), int(runs.size()));
    // Runs are counted in device pixels: at a ratio of 2, a run from 20 of width 10 becomes one
    // from 10 of width 5.
    const double ratio = image.devicePixelRatio();
    if (ratio != 1)
        region = QTransform::fromScale(1 / ratio, 1 / ratio).map(region);
    return region;
}

} // namespace

DrawingCanvasPicture DrawingCanvasPicture::of(
    const EditorAnnotation &annotation, const QRect &canvas, double ratio, bool solid, bool labelText)
{
    DrawingCanvasPicture picture;
    picture.rect = annotation.drawingBounds().toAlignedRect().intersected(canvas);
    if (picture.rect.isEmpty())
        return picture;
    picture.image = QImage(picture.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.image.setDevicePixelRatio(ratio);
    picture.image.fill(Qt::transparent);
    {
        // The inner block ends the painter before solidify replaces the image.
        QPainter painter(&picture.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(-picture.rect.topLeft());
        annotation.draw(painter, labelText);
    }
    if (solid)
        picture.region = solidify(picture.image).translated(picture.rect.topLeft());
    return picture;
}

int DrawingCanvasPicture::stackLevel(const InkShape &shape)
{
    return shape.isRedaction() ? 0 : shape.isMarker() ? 1 : 2;
}
