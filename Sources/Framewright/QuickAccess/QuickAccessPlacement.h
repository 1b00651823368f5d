#pragma once

#include "FramewrightCore/Layout/QuickAccessLayout.h"

#include <QRectF>

class QScreen;

// Where the front card of the stack stands on a screen, in Qt's desktop coordinates. The layout's
// formula works in the model's space (y upwards); the frames go there and the card comes back through
// the one conversion of the platform layer.
namespace QuickAccessPlacement {

// From the screen's available and full geometry and the primary screen's geometry, all as Qt gives them.
QRectF frontCard(const QuickAccessLayout &layout, const QRectF &available, const QRectF &full, const QRectF &primary,
    QuickAccessEdge edge);
QRectF frontCard(const QuickAccessLayout &layout, const QScreen *screen, QuickAccessEdge edge);

} // namespace QuickAccessPlacement
