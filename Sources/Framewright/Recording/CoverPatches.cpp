/*
 * Makes the pictures for covers from grabs of the recorded area: stillBefore() finds a grab,
 * patch() redacts the part under a cover, and moved() carries old cover pixels into a new patch
 * where the two places overlap. A null image stands for no picture throughout.
 */
#include "Framewright/Recording/CoverPatches.h"

#include "Framewright/Recording/InkShapeAnnotation.h"
#include "FramewrightPixels/Redaction/EditorRedaction.h"

#include <QPainter>

#include <cmath>

namespace CoverPatches {

QImage patch(const InkShape &cover, const QImage &still, double canvasWidth)
{
    const auto *redaction = std::get_if<InkShape::Redaction>(&cover.kind);
    // Written as a negation so that a NaN width is turned away along with zero and negative ones.
    if (!redaction || still.isNull() || !(canvasWidth > 0))
        return {};
    const double scale = still.width() / canvasWidth;
    const std::optional<RedactionPatch> made
        = EditorRedaction::patch(still, redaction->rect, scale, InkShapeAnnotation::redactionMode(redaction->style));
    return made ? made->image : QImage();
}

QImage moved(const QImage &fresh, const QRectF &newRect, const QImage &old, const QRectF &oldRect)
{
    const QRectF shared = newRect.intersected(oldRect);
    if (old.isNull() || shared.isEmpty() || newRect.isEmpty() || oldRect.isEmpty())
        return fresh;
    QImage result = fresh.isNull() ? QImage() : fresh.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With no fresh patch, the part outside the overlap stays transparent.
    if (result.isNull()) {
        // Pixels per point as the old picture had them.
        const double scale = old.width() / oldRect.width();
        result = QImage((newRect.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        result.fill(Qt::transparent);
    }
    const double newScaleX = result.width() / newRect.width();
    const double newScaleY = result.height() / newRect.height();
    const double oldScaleX = old.width() / oldRect.width();
    const double oldScaleY = old.height() / oldRect.height();
    // The overlap in each picture's own pixels. At 2 pixels per point, moving a cover from x 0–100
    // to 30–130 shares 30–100: target starts at 0, source at 60, both 140 wide.
    const QRectF target((shared.left() - newRect.left()) * newScaleX, (shared.top() - newRect.top()) * newScaleY,
        shared.width() * newScaleX, shared.height() * newScaleY);
    const QRectF source((shared.left() - oldRect.left()) * oldScaleX, (shared.top() - oldRect.top()) * oldScaleY,
        shared.width() * oldScaleX, shared.height() * oldScaleY);
    QPainter painter(&result);
    // Replaces pixels, alpha included, so the fresh patch cannot show through translucent old
    // ones.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, old, source);
    return result;
}

QImage stillBefore(const QList<RecordingSession::TimedFrame> &frames, double at)
{
    const MediaTime limit(qint64(std::llround(at * 1e9)), 1'000'000'000);
    const RecordingSession::TimedFrame *best = nullptr;
    // Strictly earlier: a grab made at the limit itself is passed over. The list need not be
    // sorted.
    for (const RecordingSession::TimedFrame &frame : frames)
        if (frame.time < limit && (!best || frame.time > best->time))
            best = &frame;
    return best ? best->image : QImage();
}

} // namespace CoverPatches
