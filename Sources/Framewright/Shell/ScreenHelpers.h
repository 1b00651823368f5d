#pragma once

#include "FramewrightCore/Geometry/DisplayGeometry.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

struct CaptureRegion;
class QScreen;

// The screens as the floating panels need them.
namespace ScreenHelpers {

// The first screen, in the system's order, whose geometry holds the point (half-open: a point on a
// screen's right or bottom edge belongs to the next screen); else the primary screen; else the
// first. Null only when there is no screen at all.
QScreen *screenAt(const QPoint &globalPoint);
// The screen under the pointer.
QScreen *pointerScreen();

// The screen that shows a capture area: the screen of its display identifier; null for a display
// that is no longer connected (the area is then no longer available).
QScreen *screen(const CaptureRegion &region);

// The connected displays as the capture code sees them, in the screens' order.
QList<DisplayGeometry> displays();

// A screen's display identifier (see Platform/Screens/DisplayIdentifier.h).
quint32 displayID(const QScreen *screen);
// The connected screen with that display identifier; null when none has it (a disconnected
// display). A capture area's screen is the screen of its displayID.
QScreen *screenForDisplayID(quint32 displayID);
// A rectangle of the model's global space (origin at the primary screen's lower left, y up) in Qt's
// desktop coordinates, whole points; the rectangle as given when there is no screen.
QRect fromModel(const QRectF &modelRect);

} // namespace ScreenHelpers
