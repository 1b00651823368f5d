#include "FramewrightCore/Recording/CameraBubbleLayout.h"

#include <algorithm>
#include <cmath>

namespace CameraBubbleLayout {

namespace {

constexpr double smallestSide = 32;

} // namespace

double side(CameraSize size, const QRectF &area)
{
    const double room = std::min(area.width(), area.height()) - 2 * inset;
    return std::min(CameraSizes::side(size), std::max(room, smallestSide));
}

QRectF start(CameraSize size, const QRectF &area)
{
    const double s = side(size, area);
    return QRectF(area.x() + area.width() - inset - s, area.y() + inset, s, s);
}

QRectF keptInside(const QRectF &rect, const QRectF &area)
{
    const double x = std::min(area.x() + area.width() - rect.width(), std::max(rect.x(), area.x()));
    const double y = std::min(area.y() + area.height() - rect.height(), std::max(rect.y(), area.y()));
    return QRectF(x, y, rect.width(), rect.height());
}

QPointF anchor(const QRectF &bubble, const QRectF &area)
{
    const double across = area.width() - bubble.width();
    const double up = area.height() - bubble.height();
    return QPointF(across > 0 ? (bubble.x() - area.x()) / across : 1.0, up > 0 ? (bubble.y() - area.y()) / up : 0.0);
}

QRectF frame(const QPointF &anchor, double side, const QRectF &area)
{
    const double across = std::max(0.0, area.width() - side);
    const double up = std::max(0.0, area.height() - side);
    return QRectF(area.x() + anchor.x() * across, area.y() + anchor.y() * up, side, side);
}

QRect pictureCrop(QSize picture, QSize bubble)
{
    if (picture.isEmpty() || bubble.isEmpty())
        return {};
    // Compared as products, so that equal proportions keep the whole picture exactly.
    const qint64 wide = qint64(picture.width()) * bubble.height();
    const qint64 tall = qint64(picture.height()) * bubble.width();
    QSize kept = picture;
    if (wide > tall)
        kept.setWidth(std::clamp(int(std::lround(double(tall) / bubble.height())), 1, picture.width()));
    else if (tall > wide)
        kept.setHeight(std::clamp(int(std::lround(double(wide) / bubble.width())), 1, picture.height()));
    const int left = (picture.width() - kept.width()) / 2 & ~1;
    const int top = (picture.height() - kept.height()) / 2 & ~1;
    return QRect(QPoint(left, top), kept);
}

} // namespace CameraBubbleLayout
