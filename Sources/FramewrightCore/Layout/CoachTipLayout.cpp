/*
 * Places a callout with a notch next to a target: bounds() picks the area to stay within and
 * place() fits the panel into it. The panel is larger than the callout by panelMargin on each
 * side, so positions are worked out for the callout and then shifted.
 */
#include "FramewrightCore/Layout/CoachTipLayout.h"

namespace CoachTipLayout {

QRectF bounds(const QRectF &target, const QList<Screen> &screens, const std::optional<QRectF> &mainVisibleFrame)
{
    for (const Screen &screen : screens) {
        // The first screen touched wins, however small the overlap.
        if (screen.frame.intersects(target))
            return screen.visibleFrame;
    }
    if (mainVisibleFrame)
        return *mainVisibleFrame;
    return target;
}

Placement place(const QRectF &target, const QRectF &bounds, double panelHeight)
{
    Placement placement;
    const double calloutHeight = panelHeight - 2 * panelMargin;
    double x = target.center().x() - initialNotch;
    if (x < bounds.left() + sideInset)
        x = bounds.left() + sideInset;
    // The right limit wins when the screen is narrower than the callout.
    if (x > bounds.right() - sideInset - calloutWidth)
        x = bounds.right() - sideInset - calloutWidth;
    placement.calloutX = x;
    // In this space the top of a rectangle is its larger y: QRectF's bottom().
    const double targetTop = target.bottom();
    const double targetBottom = target.top();
    // The callout goes above the target when it fits there, otherwise below.
    placement.pointsDown = targetTop + gap + calloutHeight <= bounds.bottom();
    // Measured from the limited x, so the notch still aims at the target's centre after the
    // callout was pushed sideways, as far as its own limits allow.
    double notch = target.center().x() - x;
    if (notch < notchMin)
        notch = notchMin;
    if (notch > notchMax)
        notch = notchMax;
    placement.notchX = notch;
    const double y
        = placement.pointsDown ? targetTop + gap - panelMargin : targetBottom - gap + panelMargin - panelHeight;
    placement.panelOrigin = QPointF(x - panelMargin, y);
    return placement;
}

} // namespace CoachTipLayout
