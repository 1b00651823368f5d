#include "Framewright/Capture/CapturableWindows.h"

#include "Framewright/Capture/CaptureGeometry.h"
#include "Platform/Screens/GlobalCoordinates.h"

namespace CapturableWindows {

namespace {

constexpr qreal smallestSide = 40;

} // namespace

bool hasCapturableType(const QList<QByteArray> &types)
{
    static const QByteArray prefix("_NET_WM_WINDOW_TYPE_");
    static const QList<QByteArray> capturable { "NORMAL", "DIALOG", "UTILITY", "SPLASH" };
    static const QList<QByteArray> others { "DESKTOP", "DOCK", "TOOLBAR", "MENU", "DROPDOWN_MENU", "POPUP_MENU",
        "TOOLTIP", "NOTIFICATION", "COMBO", "DND" };
    for (const QByteArray &type : types) {
        if (!type.startsWith(prefix))
            continue;
        const QByteArray name = type.mid(prefix.size());
        if (capturable.contains(name))
            return true;
        if (others.contains(name))
            return false;
    }
    return true;
}

QList<CapturableWindow> select(const QList<WindowInfo> &windows, const QList<ScreenDescription> &screens, qint32 ownPID,
    const QSet<quint32> &ownOrdinary)
{
    QList<CapturableWindow> result;
    if (screens.isEmpty())
        return result;
    for (const WindowInfo &info : windows) {
        const bool ownPanel = ownPID != 0 && info.pid == ownPID && !ownOrdinary.contains(info.id);
        if (!hasCapturableType(info.types) || info.alpha <= 0 || ownPanel)
            continue;
        const QRectF frame = CaptureGeometry::logicalWindowFrame(screens, QRectF(info.frame));
        if (frame.width() <= smallestSide || frame.height() <= smallestSide)
            continue;
        result.append({ info, frame });
    }
    return result;
}

} // namespace CapturableWindows
