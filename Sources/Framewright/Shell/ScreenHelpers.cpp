#include "Framewright/Shell/ScreenHelpers.h"

#include "Platform/Desktop/DisplayIdentity.h"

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

quint32 displayID(const QScreen *screen)
{
    return DisplayIdentity::displayID(screen);
}

QScreen *screenForDisplayID(quint32 id)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (displayID(screen) == id)
            return screen;
    }
    return nullptr;
}

} // namespace ScreenHelpers
