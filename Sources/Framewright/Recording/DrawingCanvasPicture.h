#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

struct EditorAnnotation;
struct InkShape;

// One mark of a drawing canvas drawn once into a picture of its own, which paint events only copy.
// Without a compositor the picture is solid, and its painted pixels shape the window.
struct DrawingCanvasPicture
{
    QImage image;
    QRect rect; // in points
    QRegion region; // painted pixels in points; only when solid

    // The annotation drawn by the editor's renderer, clipped to the canvas, at the device pixel
    // ratio; `solid`: every pixel that shows anything opaque, with its region.
    static DrawingCanvasPicture of(
        const EditorAnnotation &annotation, const QRect &canvas, double ratio, bool solid, bool labelText);
    // Covers lie under marker strokes, which lie under everything else: the level a mark paints at,
    // lowest first.
    static int stackLevel(const InkShape &shape);
    static constexpr int levels = 3;
};
