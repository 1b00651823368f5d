/*
 * Looks displays up anew at each call and keeps nothing, so a display that the list does not find
 * gives nullopt and not an old value.
 */
#include "Framewright/Program/ScreenListDisplays.h"

#include "Framewright/Shell/ScreenHelpers.h"
#include "Platform/Screens/ScreenList.h"

#include <QScreen>

std::optional<qreal> ScreenListDisplays::scale(quint32 displayID)
{
    if (const std::optional<ScreenDescription> screen = ScreenList::find(displayID))
        return screen->scale;
    return std::nullopt;
}

std::optional<QRectF> ScreenListDisplays::frame(quint32 displayID)
{
    if (const std::optional<ScreenDescription> screen = ScreenList::find(displayID))
        return screen->frame;
    return std::nullopt;
}

std::pair<quint32, qreal> ScreenListDisplays::pointerDisplay()
{
    QScreen *screen = ScreenHelpers::pointerScreen();
    // Without a pointer screen the answer is display 0 at scale 1, a scale that can still be
    // divided by.
    return screen ? std::pair<quint32, qreal>(ScreenHelpers::displayID(screen), screen->devicePixelRatio())
                  : std::pair<quint32, qreal>(0, 1);
}
