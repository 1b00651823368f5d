/*
 * Keeps at most one pending press in a function-local static; a later note replaces it, and asking
 * with the left button up discards it.
 */
#include "Framewright/Design/HeldPress.h"

#include <QGuiApplication>

#include <utility>

namespace HeldPress {

namespace {

std::optional<QPoint> &noted()
{
    static std::optional<QPoint> press;
    return press;
}

} // namespace

void note(const QPoint &global)
{
    noted() = global;
}

std::optional<QPoint> takeInside(const QRect &globalArea)
{
    std::optional<QPoint> &press = noted();
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        press.reset();
        return std::nullopt;
    }
    // A press outside the area stays noted, so another window can still take it.
    if (!press || !globalArea.contains(*press))
        return std::nullopt;
    return std::exchange(press, std::nullopt);
}

} // namespace HeldPress
