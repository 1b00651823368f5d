#pragma once

#include "FramewrightCore/Ink/InkShape.h"
#include "Platform/Recording/RecordingSession.h"

#include <QImage>
#include <QRectF>

// The pictures that live covers show. A still is a grab of the whole recorded area at the display's
// pixel density; the canvas is `canvasWidth` points wide.
namespace CoverPatches {

// The cover picture of a cover shape over the still; null for another shape, a null still, a canvas
// of no width, or a rectangle with no whole pixel of the still under it.
QImage patch(const InkShape &cover, const QImage &still, double canvasWidth);

// The picture of a cover moved from oldRect to newRect: the fresh patch, except where the new place
// lay under the cover itself before the move. The still shows the cover there, so that part keeps its
// old picture. Either picture may be null: the fresh one then starts as a copy of nothing but the old.
QImage moved(const QImage &fresh, const QRectF &newRect, const QImage &old, const QRectF &oldRect);

// The latest of the grabs made before `at` (seconds on the take's monotonic clock); null when none was.
QImage stillBefore(const QList<RecordingSession::TimedFrame> &frames, double at);

} // namespace CoverPatches
