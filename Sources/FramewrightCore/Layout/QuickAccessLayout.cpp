#include "FramewrightCore/Layout/QuickAccessLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

double widthFor(QuickAccessSize size)
{
    constexpr std::array<double, 5> widths { 140, 168, 210, 250, 350 };
    const auto index = static_cast<std::size_t>(size);
    return index < widths.size() ? widths[index] : widths[2];
}

} // namespace

QuickAccessLayout::QuickAccessLayout(QuickAccessSize size)
    : width(widthFor(size)), height(std::round(width / 1.4)), controls(size)
{ }

QPointF QuickAccessLayout::cardOrigin(const QRectF &visibleFrame, const QRectF &fullFrame, QuickAccessEdge edge) const
{
    // y grows upwards here: the bottom of a frame is its top() in Qt's terms.
    const double x
        = edge == QuickAccessEdge::left ? visibleFrame.left() + sideInset : visibleFrame.right() - sideInset - width;
    const double y = std::max(fullFrame.top() + bottomInset, visibleFrame.top() + dockClearance);
    return { x, y };
}

double QuickAccessLayout::scale(int index, bool fanned)
{
    return fanned || index <= 0 ? 1.0 : 1.0 - 0.06 * index;
}

std::optional<double> QuickAccessLayout::peekStrip(int index, bool fanned) const
{
    if (fanned || index <= 0)
        return std::nullopt;
    return peek * index + radius;
}

QList<double> QuickAccessLayout::tops(int cardCount, bool fanned) const
{
    QList<double> result;
    if (cardCount <= 0)
        return result;
    const double step = fanned ? height + fanGap : peek;
    const double front = margin + (height + fanGap) * (maxCards - 1);
    result.reserve(cardCount);
    for (int i = 0; i < cardCount; ++i)
        result.append(front - i * step);
    return result;
}
