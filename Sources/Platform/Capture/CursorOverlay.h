#pragma once

#include <QImage>
#include <QPoint>

// The pointer as XFixes reports it.
struct CursorImage
{
    QImage image; // Format_ARGB32_Premultiplied
    QPoint hotspot; // inside the image
    QPoint position; // of the hotspot, root coordinates
    bool isNull() const { return image.isNull(); }
};

// Draws the pointer into `target`, whose top-left pixel lies at `targetOrigin` in root coordinates.
// Nothing is drawn where the pointer does not overlap the target.
void drawCursor(QImage &target, const QPoint &targetOrigin, const CursorImage &cursor);
