#pragma once

#include <QImage>

// What the screenshot settings ask to be done to every fresh screenshot before it is stored.
struct ScreenshotProcessing
{
    bool convertToSRGB = false; // redraw in the sRGB colour space
    bool retinaAt1x = false; // scale a capture of a display with a scale above 1 to one pixel per point
    bool border = false; // add a one-pixel light gray frame

    static constexpr qreal borderGray = 0.82;

    bool changesNothing() const { return !convertToSRGB && !retinaAt1x && !border; }

    // The three steps in order (sRGB, 1x, frame), each on the result of the one before; a step whose
    // bitmap cannot be made leaves the image as it was. `scale` is the device pixel ratio of the display
    // the capture came from. The frame comes last, so it is one pixel wide in the delivered image.
    QImage apply(const QImage &image, qreal scale) const;

    friend bool operator==(const ScreenshotProcessing &, const ScreenshotProcessing &) = default;
};
