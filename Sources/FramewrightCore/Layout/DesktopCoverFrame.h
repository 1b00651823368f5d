#pragma once

#include <QList>
#include <QRect>

// Where a desktop cover's window stands for one screen. A window without decorations that fills its
// monitor exactly is taken for a full-screen program by window managers (openbox, KWin), which stack
// it above the panels while nothing else has the focus: on an empty desktop the cover hid the panel
// and the tray. The frame reaches one pixel past an edge of the screen that no other screen touches,
// so it still covers the whole screen without filling it exactly. Where every edge touches another
// screen, it is the screen itself.
namespace DesktopCoverFrame {

QRect around(const QRect &screen, const QList<QRect> &screens);

} // namespace DesktopCoverFrame
