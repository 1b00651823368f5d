#include "Framewright/Shell/ScreenHelpers.h"

#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "Platform/Screens/DisplayIdentifier.h"
#include "Platform/Screens/GlobalCoordinates.h"
#include "Platform/Screens/ScreenList.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace ScreenHelpers {

QScreen *screenAt(const QPoint &point)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        const QRect g = screen->geometry();
        if (point.x() >= g.x() && point.x() < g.x() + g.width() && point.y() >= g.y() && point.y() < g.y() + g.height())
            return screen;
    }
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary;
    return screens.isEmpty() ? nullptr : screens.first();
}

QScreen *pointerScreen()
{
    return screenAt(QCursor::pos());
}

QScreen *screen(const CaptureRegion &region)
{
    return screenForDisplayID(region.displayID);
}

quint32 displayID(const QScreen *screen)
{
    return screen ? displayIdentifier(screen->name()) : 0;
}

QList<DisplayGeometry> displays()
{
    QList<DisplayGeometry> displays;
    for (const ScreenDescription &screen : ScreenList::current())
        displays.append(DisplayGeometry(screen.displayID, screen.frame, screen.scale));
    return displays;
}

QScreen *screenForDisplayID(quint32 id)
{
    return ScreenList::qtScreen(id);
}

QRect fromModel(const QRectF &modelRect)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    return (primary ? GlobalCoordinates::fromModel(modelRect, QRectF(primary->geometry())) : modelRect).toRect();
}

} // namespace ScreenHelpers
