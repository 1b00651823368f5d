/*
 * Works out the window's place by plain rectangle arithmetic, keeping no state between calls.
 * position() takes the first outside spot that fits, testing with the larger height so that
 * refit() has room to grow the window later. Both centre the window through centredX(), which also
 * clamps it sideways.
 */
#include "Framewright/RecordingHUD/PillPlacement.h"

#include <algorithm>

namespace {

int centredX(int middle, int width, const QRect &visible)
{
    int x = middle - width / 2;
    x = std::max(x, visible.left() + PillPlacement::margin);
    // Applied last, so that it wins when the window is wider than the room.
    return std::min(x, visible.left() + visible.width() - width - PillPlacement::margin);
}

} // namespace

PillPlacement::Placement PillPlacement::position(
    const QRect &area, const QSize &size, int unfoldedHeight, const QRect &visible, const QList<QRect> &others)
{
    const int w = size.width();
    const int h0 = size.height();
    const int h = std::max(h0, unfoldedHeight);
    // Top plus height is the first row past the area; QRect::bottom() would be one less.
    const int areaBottom = area.top() + area.height();
    const int visibleBottom = visible.top() + visible.height();
    const int x = centredX(area.left() + area.width() / 2, w, visible);
    if (areaBottom + gap + h <= visibleBottom - margin)
        return { QPoint(x, areaBottom + gap), false };
    // The room is tested with the larger height, but the origin uses the current one: with the
    // area's top at 500 and heights 44 and 91, the window's top is 440, and unfolding upwards
    // moves it to 393.
    if (area.top() - gap - h >= visible.top() + margin)
        return { QPoint(x, area.top() - gap - h0), false };
    for (const QRect &other : others) {
        if (other.width() < w + 2 * margin || other.height() < h + 2 * margin)
            continue;
        // Near the lower edge of that screen, where a bar usually sits.
        const int y = other.top() + other.height() - margin - h;
        return { QPoint(centredX(other.left() + other.width() / 2, w, other), y), false };
    }
    const int y = std::min(areaBottom, visibleBottom) - insideLift - h0;
    return { QPoint(x, y), true };
}

QRect PillPlacement::refit(const QRect &anchor, const QSize &size, const QRect &area, const QRect &visible)
{
    const int w = size.width();
    const int h = size.height();
    const int x = centredX(anchor.left() + anchor.width() / 2, w, visible);
    const int areaBottom = area.top() + area.height();
    const bool below = anchor.top() >= areaBottom - 1;
    int y = below ? anchor.top() : anchor.top() + anchor.height() - h;
    y = std::max(y, visible.top() + margin);
    // The lower limit comes last, so a window taller than the room overflows at the top.
    y = std::min(y, visible.top() + visible.height() - h - margin);
    return QRect(x, y, w, h);
}
