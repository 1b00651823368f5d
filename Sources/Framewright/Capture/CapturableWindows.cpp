#include "Framewright/Capture/CapturableWindows.h"

#include "Framewright/Capture/CaptureGeometry.h"
#include "Platform/Screens/GlobalCoordinates.h"

namespace CapturableWindows {

namespace {

constexpr qreal smallestSide = 40;

} // namespace

QList<CapturableWindow> select(const QList<WindowInfo> &windows, const QList<ScreenDescription> &screens, qint32 ownPID,
    const QSet<quint32> &ownOrdinary)
{
    QList<CapturableWindow> result;
    if (screens.isEmpty())
        return result;
    for (const WindowInfo &info : windows) {
        const bool ownPanel = ownPID != 0 && info.pid == ownPID && !ownOrdinary.contains(info.id);
        if (!info.isApplicationWindow() || info.alpha <= 0 || ownPanel)
            continue;
        const QRectF frame = CaptureGeometry::logicalWindowFrame(screens, QRectF(info.frame));
        if (frame.width() <= smallestSide || frame.height() <= smallestSide)
            continue;
        result.append({ info, frame });
    }
    return result;
}

} // namespace CapturableWindows
