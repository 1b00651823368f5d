#include "Framewright/Capture/OwnWindows.h"

#include <QApplication>
#include <QWidget>

namespace OwnWindows {

QSet<quint32> ordinary()
{
    QSet<quint32> ids;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        const Qt::WindowFlags flags = widget->windowFlags();
        if (!widget->isVisible() || (type != Qt::Window && type != Qt::Dialog)
            || flags.testAnyFlags(
                Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput))
            continue;
        // A shown top-level widget has its native window; winId() would make one for any other.
        if (widget->internalWinId())
            ids.insert(quint32(widget->internalWinId()));
    }
    return ids;
}

} // namespace OwnWindows
