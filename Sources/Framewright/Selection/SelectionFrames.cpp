/*
 * Computes where the tips button, message and hint bar stand and which hint applies, from its
 * arguments alone. The tips button and hint treat the bounds' width and height as their far edges,
 * so bounds must start at zero.
 */
#include "Framewright/Selection/SelectionFrames.h"

#include "FramewrightCore/Geometry/Rects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal hintTop = 44;
constexpr qreal tipsGap = 8;

} // namespace

QRectF SelectionFrames::tipsButton(const QSizeF &size, const QRectF &area, const QRectF &bar, const QRectF &bounds)
{
    const qreal w = size.width(), h = size.height();
    const qreal barMaxX = bar.x() + bar.width();
    // Lines up with the area's right edge, but stays at least 8 clear of the bar.
    qreal x = std::max(area.x() + area.width() - w, barMaxX + tipsGap);
    x = std::min(x, bounds.width() - tipsGap - w);
    // Pulling the button back from the screen edge may push it into the bar; then it goes to the
    // left.
    if (x < barMaxX + tipsGap)
        x = bar.x() - tipsGap - w;
    const qreal y = bar.center().y() - h / 2;
    return Rects::integral(QRectF(x, y, w, h));
}

QRectF SelectionFrames::message(const QSizeF &size, const QRectF &bounds)
{
    return QRectF(std::round(bounds.center().x() - size.width() / 2.0),
        std::round(bounds.center().y() - size.height() / 2.0), size.width(), size.height());
}

QRectF SelectionFrames::hint(const QSizeF &size, const QRectF &bounds)
{
    // With y upward, a hint 40 high in bounds 800 high starts at 800 − 44 − 40 = 716.
    return QRectF(std::round(bounds.center().x() - size.width() / 2.0), bounds.height() - hintTop - size.height(),
        size.width(), size.height());
}

HintState SelectionFrames::hintState(bool adjusting, bool dragging, bool hasArea)
{
    // Adjusting wins over the other two flags.
    if (adjusting)
        return HintState::adjusting;
    if (dragging || hasArea)
        return HintState::dragging;
    return HintState::start;
}
