/*
 * Gives a mark's geometry its behaviour by visiting the variant in kind, with one lambda for each
 * kind of shape. The visits have no catch-all, so a kind added to the variant does not compile
 * until emptiness, moving, hit testing and comparison each handle it. Shapes act as values here:
 * moving builds a new shape and leaves the old one as it was. The helpers at the top compare
 * coordinates exactly and shift point lists for these visits.
 */
#include "FramewrightCore/Ink/InkShape.h"

#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Geometry/Rects.h"

#include <algorithm>
#include <cmath>

namespace {

// Inherits the call operator of every lambda it is built from, so that overload resolution picks
// the one whose parameter matches the alternative held.
template<class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets the lambda types be deduced from the braces; they have no names that could be written out
// as template arguments.
template<class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// QPointF's own comparison is fuzzy.
bool same(const QPointF &a, const QPointF &b)
{
    // Compares plain doubles, so even a tiny shift makes two points differ, and a NaN coordinate
    // equals nothing, itself included.
    return a.x() == b.x() && a.y() == b.y();
}

bool same(const QList<QPointF> &a, const QList<QPointF> &b)
{
    // The sizes must be compared first: this form of std::equal reads as many points from b as a
    // has and would run past the end of a shorter b. The lambda keeps it from falling back on
    // QPointF's own ==.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](const QPointF &p, const QPointF &q) { return same(p, q); });
}

bool same(const QRectF &a, const QRectF &b)
{
    // Compares the stored numbers, not the area covered: x 10 with width -10 differs from x 0 with
    // width 10.
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

bool sameKind(const InkShape::Kind &a, const InkShape::Kind &b)
{
    // With equal indices b holds the same alternative as a, so the std::get calls on b below
    // cannot throw.
    if (a.index() != b.index())
        return false;
    return std::visit(
        Overloaded {
            [&](const InkShape::Pen &p) { return same(p.points, std::get<InkShape::Pen>(b).points); },
            [&](const InkShape::Marker &m) { return same(m.points, std::get<InkShape::Marker>(b).points); },
            [&](const InkShape::Arrow &arrow) {
                const auto &other = std::get<InkShape::Arrow>(b);
                return same(arrow.tail, other.tail) && same(arrow.head, other.head);
            },
            [&](const InkShape::Rectangle &r) { return same(r.rect, std::get<InkShape::Rectangle>(b).rect); },
            [&](const InkShape::Ellipse &e) { return same(e.rect, std::get<InkShape::Ellipse>(b).rect); },
            [&](const InkShape::Text &t) {
                const auto &other = std::get<InkShape::Text>(b);
                return t.text == other.text && same(t.point, other.point);
            },
            [&](const InkShape::Step &s) {
                const auto &other = std::get<InkShape::Step>(b);
                return s.number == other.number && same(s.point, other.point);
            },
            [&](const InkShape::Redaction &r) {
                const auto &other = std::get<InkShape::Redaction>(b);
                return same(r.rect, other.rect) && r.style == other.style;
            },
        },
        a);
}

bool boxIsEmpty(const QRectF &rect)
{
    // A width or height can be negative, hence the absolute values. One short side is enough: 3 by
    // 200 is empty, 4 by 4 is not.
    return std::abs(rect.width()) < 4 || std::abs(rect.height()) < 4;
}

QList<QPointF> shifted(QList<QPointF> points, const QPointF &by)
{
    // The list was passed by value, so the shape it came from keeps its points.
    for (QPointF &point : points)
        point += by;
    return points;
}

} // namespace

InkShape::InkShape(const Kind &shapeKind, ClickColor shapeColor, InkSize shapeSize)
    : kind(shapeKind), color(shapeColor), size(shapeSize)
{ }

bool InkShape::isEmpty() const
{
    // The arrow is measured along its length: a head 3 across and 2 down from the tail is about
    // 3.6 away and empty, while one exactly 4 away is kept.
    return std::visit(
        Overloaded {
            [](const Pen &p) { return p.points.size() < 2; },
            [](const Marker &m) { return m.points.size() < 2; },
            [](const Arrow &a) { return std::hypot(a.head.x() - a.tail.x(), a.head.y() - a.tail.y()) < 4; },
            [](const Rectangle &r) { return boxIsEmpty(r.rect); },
            [](const Ellipse &e) { return boxIsEmpty(e.rect); },
            [](const Text &t) { return t.text.trimmed().isEmpty(); },
            [](const Step &) { return false; },
            [](const Redaction &r) { return boxIsEmpty(r.rect); },
        },
        kind);
}

bool InkShape::isMarker() const
{
    return std::holds_alternative<Marker>(kind);
}

bool InkShape::isRedaction() const
{
    return std::holds_alternative<Redaction>(kind);
}

std::optional<qint64> InkShape::stepNumber() const
{
    if (const auto *step = std::get_if<Step>(&kind))
        return step->number;
    return std::nullopt;
}

InkShape InkShape::moved(const QPointF &by) const
{
    // Each lambda names Kind as its return type because std::visit needs the same type from all of
    // them.
    const Kind shiftedKind
        = std::visit(Overloaded {
                         [&](const Pen &p) -> Kind { return Pen { shifted(p.points, by) }; },
                         [&](const Marker &m) -> Kind { return Marker { shifted(m.points, by) }; },
                         [&](const Arrow &a) -> Kind {
                             return Arrow { a.tail + by, a.head + by };
                         },
                         [&](const Rectangle &r) -> Kind { return Rectangle { r.rect.translated(by) }; },
                         [&](const Ellipse &e) -> Kind { return Ellipse { e.rect.translated(by) }; },
                         [&](const Text &t) -> Kind {
                             return Text { t.text, t.point + by };
                         },
                         [&](const Step &s) -> Kind {
                             return Step { s.number, s.point + by };
                         },
                         [&](const Redaction &r) -> Kind {
                             return Redaction { r.rect.translated(by), r.style };
                         },
                     },
            kind);
    return InkShape(shiftedKind, color, size);
}

bool InkShape::isHit(const QPointF &point, const QRectF &drawn) const
{
    // Half the line width reaches the edge of the stroke and 6 more is slack around it, so a width
    // of 4 would give 8 from the centre line. Redaction boxes are tested below without slack.
    const double tolerance = InkSizes::lineWidth(size) / 2 + 6;
    return std::visit(
        Overloaded {
            [&](const Pen &p) { return FramewrightGeometry::distance(point, p.points) <= tolerance; },
            [&](const Marker &m) {
                // A marker is drawn with a width of its own, so the shared tolerance does not
                // apply.
                return FramewrightGeometry::distance(point, m.points) <= InkSizes::markerWidth(size) / 2 + 6;
            },
            [&](const Arrow &a) {
                // Tests the straight line from tail to head; the arrowhead gets no test of its
                // own.
                return FramewrightGeometry::distance(point, { a.tail, a.head }) <= tolerance;
            },
            [&](const Rectangle &r) { return Rects::contains(Rects::insetBy(r.rect, -tolerance, -tolerance), point); },
            [&](const Ellipse &e) {
                // Negative insets grow the rectangle, and the ellipse inside it grows with it.
                const QRectF grown = Rects::insetBy(e.rect, -tolerance, -tolerance);
                const double nx = (point.x() - grown.center().x()) / (grown.width() / 2);
                const double ny = (point.y() - grown.center().y()) / (grown.height() / 2);
                // Dividing by the half axes turns the ellipse into a unit circle. With a grown
                // size of 100 by 50, a point 30 across and 15 down from the centre gives 0.36 +
                // 0.36 and hits; 40 and 20 give 0.64 + 0.64 and miss, though still inside the
                // rectangle.
                return nx * nx + ny * ny <= 1;
            },
            [&](const Text &) { return Rects::contains(Rects::insetBy(drawn, -6, -6), point); },
            [&](const Step &) { return Rects::contains(Rects::insetBy(drawn, -6, -6), point); },
            [&](const Redaction &r) { return Rects::contains(r.rect, point); },
        },
        kind);
}

bool operator==(const InkShape &a, const InkShape &b)
{
    // The cheap fields come first, so point lists are walked only when colour and size agree.
    return a.color == b.color && a.size == b.size && sameKind(a.kind, b.kind);
}
