#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

// The text a screenshot shows, as the screenshot layout needs it. Boxes are normalised: 0…1 of the
// image on both axes, origin at the bottom left, y upward. The platform's text engine stands behind
// it; an instance is used on one worker thread at a time.
class ScreenshotText
{
public:
    struct Line
    {
        QString text;
        QRectF box;
    };

    virtual ~ScreenshotText() = default;
    // The boxes of the text lines found by layout analysis (nothing read), in the engine's order.
    virtual QList<QRectF> lineBoxes(const QImage &image) = 0;
    // The text lines, read, in the engine's order.
    virtual QList<Line> lines(const QImage &image) = 0;

    // A box in pixels of an image (origin top left) as a normalised box: the one conversion.
    static QRectF normalised(const QRectF &pixels, const QSize &imageSize)
    {
        if (imageSize.isEmpty())
            return {};
        const double w = imageSize.width();
        const double h = imageSize.height();
        return QRectF(pixels.left() / w, 1.0 - pixels.bottom() / h, pixels.width() / w, pixels.height() / h);
    }
};
