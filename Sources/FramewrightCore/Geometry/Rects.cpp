#include "FramewrightCore/Geometry/Rects.h"

#include <algorithm>
#include <cmath>

namespace Rects {

QRectF standardized(const QRectF &rect)
{
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return QRectF(x, y, w, h);
}

QRectF integral(const QRectF &rect)
{
    const QRectF r = standardized(rect);
    const double minX = std::floor(r.left()), minY = std::floor(r.top());
    const double maxX = std::ceil(r.right()), maxY = std::ceil(r.bottom());
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

bool contains(const QRectF &rect, const QPointF &point)
{
    const QRectF r = standardized(rect);
    return r.left() <= point.x() && point.x() < r.right() && r.top() <= point.y() && point.y() < r.bottom();
}

bool contains(const QRectF &outer, const QRectF &inner)
{
    const QRectF o = standardized(outer), i = standardized(inner);
    return o.left() <= i.left() && i.right() <= o.right() && o.top() <= i.top() && i.bottom() <= o.bottom();
}

std::optional<QRectF> intersection(const QRectF &a, const QRectF &b)
{
    const QRectF r = standardized(a), s = standardized(b);
    if (!(r.right() > s.left() && s.right() > r.left() && r.bottom() > s.top() && s.bottom() > r.top()))
        return std::nullopt;
    const double minX = std::max(r.left(), s.left()), minY = std::max(r.top(), s.top());
    const double maxX = std::min(r.right(), s.right()), maxY = std::min(r.bottom(), s.bottom());
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

bool intersects(const QRectF &a, const QRectF &b)
{
    return intersection(a, b).has_value();
}

QRectF united(const QRectF &a, const QRectF &b)
{
    const QRectF r = standardized(a), s = standardized(b);
    const double minX = std::min(r.left(), s.left()), minY = std::min(r.top(), s.top());
    const double maxX = std::max(r.right(), s.right()), maxY = std::max(r.bottom(), s.bottom());
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRectF insetBy(const QRectF &rect, double dx, double dy)
{
    const QRectF r = standardized(rect);
    return QRectF(r.x() + dx, r.y() + dy, r.width() - 2 * dx, r.height() - 2 * dy);
}

QRectF flippedY(const QRectF &rect, qreal height)
{
    return QRectF(rect.x(), height - (rect.y() + rect.height()), rect.width(), rect.height());
}

QRectF normalizedFlippedY(const QRectF &rect, const QSizeF &space)
{
    const qreal w = space.width(), h = space.height();
    return QRectF(rect.x() / w, 1 - (rect.y() + rect.height()) / h, rect.width() / w, rect.height() / h);
}

double area(const QRectF &rect)
{
    return std::abs(rect.width() * rect.height());
}

double intersectionArea(const QRectF &a, const QRectF &b)
{
    const auto common = intersection(a, b);
    return common ? area(*common) : 0.0;
}

bool isFinite(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

bool equal(const QRectF &a, const QRectF &b)
{
    const QRectF r = standardized(a), s = standardized(b);
    return r.x() == s.x() && r.y() == s.y() && r.width() == s.width() && r.height() == s.height();
}

} // namespace Rects
