/*
 * Finds the front card's rectangle by converting the screen frames to model space, asking the
 * layout for an origin there and converting the result back.
 */
#include "Framewright/QuickAccess/QuickAccessPlacement.h"

#include "Platform/Screens/GlobalCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace QuickAccessPlacement {

QRectF frontCard(const QuickAccessLayout &layout, const QRectF &available, const QRectF &full, const QRectF &primary,
    QuickAccessEdge edge)
{
    const QPointF bottomLeft = layout.cardOrigin(
        GlobalCoordinates::toModel(available, primary), GlobalCoordinates::toModel(full, primary), edge);
    // In model space y points upwards, so a rectangle starting at the bottom left reaches up by
    // its height.
    const QRectF card(bottomLeft, QSizeF(layout.width, layout.height));
    return GlobalCoordinates::fromModel(card, primary);
}

QRectF frontCard(const QuickAccessLayout &layout, const QScreen *screen, QuickAccessEdge edge)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a screen the result is an empty rectangle.
    if (!screen || !primary)
        return {};
    return frontCard(layout, screen->availableGeometry(), screen->geometry(), primary->geometry(), edge);
}

} // namespace QuickAccessPlacement
