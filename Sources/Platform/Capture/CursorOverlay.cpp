/*
 * Blends the pointer's picture into a still already taken, shifting it from root coordinates to
 * the still's own.
 */
#include "Platform/Capture/CursorOverlay.h"

#include <QPainter>

void drawCursor(QImage &target, const QPoint &targetOrigin, const CursorImage &cursor)
{
    if (target.isNull() || cursor.isNull())
        return;
    // Pointer at x 110, hotspot 4, target origin 100: drawn from x 6.
    const QPoint topLeft = cursor.position - cursor.hotspot - targetOrigin;
    if (!QRect(topLeft, cursor.image.size()).intersects(target.rect()))
        return;
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(topLeft, cursor.image);
}
