#include "FramewrightCore/Layout/DesktopCoverFrame.h"

#include <algorithm>
#include <utility>

namespace DesktopCoverFrame {

QRect around(const QRect &screen, const QList<QRect> &screens)
{
    // Each grown frame with the strip it adds. The bottom first: the picture on the cover keeps its
    // place at the top left, and a pixel below a screen is the least likely to meet another one.
    const int width = screen.width();
    const int height = screen.height();
    const QList<std::pair<QRect, QRect>> grown {
        { screen.adjusted(0, 0, 0, 1), QRect(screen.left(), screen.bottom() + 1, width, 1) },
        { screen.adjusted(0, 0, 1, 0), QRect(screen.right() + 1, screen.top(), 1, height) },
        { screen.adjusted(0, -1, 0, 0), QRect(screen.left(), screen.top() - 1, width, 1) },
        { screen.adjusted(-1, 0, 0, 0), QRect(screen.left() - 1, screen.top(), 1, height) },
    };
    for (const auto &[frame, strip] : grown) {
        const bool free = std::none_of(screens.cbegin(), screens.cend(),
            [&](const QRect &other) { return other != screen && other.intersects(strip); });
        if (free)
            return frame;
    }
    return screen;
}

} // namespace DesktopCoverFrame
