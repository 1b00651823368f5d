/*
 * Draws, bounds, names, moves and hit-tests a mark by visiting its shape with one handler per
 * kind, so a new kind does not compile until each visitor handles it. Drawing, bounds and hit
 * tests take their sizes from the same defaults and from labelRect(), which keeps the painted mark
 * and the area that answers to a click in step. A change to a size therefore belongs in those
 * shared places. Apart from one cached font nothing is remembered between calls: results come from
 * the mark's own fields, and moving gives back a copy.
 */
#include "Framewright/Editor/EditorAnnotation.h"

#include "Framewright/Design/Theme.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Joins several lambdas into one callable, from which std::visit picks the overload for the type
// held. The using line is needed because call operators inherited from different bases would
// otherwise be ambiguous.
template<class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template<class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

constexpr double defaultArrowWidth = 5;
constexpr double defaultStrokeWidth = 4;
// The barbs of an arrow's head stand this many radians either side of the shaft.
constexpr double barbAngle = 0.65;

// One pass finds the smallest and largest coordinates. Empty lists leave early because first()
// needs an element; a single point gives a rectangle without size, which grown() then widens.
QRectF pointBounds(const QList<QPointF> &points)
{
    if (points.isEmpty())
        return QRectF();
    double left = points.first().x(), right = left, top = points.first().y(), bottom = top;
    for (const QPointF &p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF grown(const QRectF &rect, double by)
{
    return rect.adjusted(-by, -by, by, by);
}

// Whole-number font sizes in image points: fonts are sized in pixels so that a label measures the same
// on a screen, in an image and at any device resolution.
int fontPixels(double size)
{
    // QFont takes only pixel sizes above zero, so 0.4, which rounds to 0, becomes 1.
    return std::max(1, int(std::round(size)));
}

QFont boldFont(double size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    font.setPixelSize(fontPixels(size));
    return font;
}

QPen roundPen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

bool inside(const QRectF &rect, const QPointF &p)
{
    // The edges count: a point on a grown outline still hits.
    return p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom();
}

} // namespace

QFont EditorAnnotation::labelFont(double size)
{
    // The default size is built once, at the first call, and then shared; other sizes are built
    // anew each time. The application object must exist by then, since the system font is asked
    // for.
    if (size == defaultLabelSize) {
        static const QFont shared = boldFont(defaultLabelSize);
        return shared;
    }
    return boldFont(size);
}

QRectF EditorAnnotation::labelRect(const QString &text, const QPointF &origin, double size)
{
    const QFontMetricsF metrics(labelFont(size));
    // Size 15 gives 20 points of padding in the width (10 on each side of the text) and a height
    // of 28. The advance is rounded up so that the text is not cut. draw() places the text with
    // matching fractions of the size, so change both together.
    const double width = std::round(size * 4 / 3) + std::ceil(metrics.horizontalAdvance(text));
    return QRectF(origin, QSizeF(width, std::round(size * 28 / 15)));
}

QPainterPath EditorAnnotation::smoothPath(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    // Each given point is the control point of a curve that ends halfway to the next, so
    // neighbouring curves meet without a corner. For (0,0), (10,0), (10,10) the path reaches
    // (5,0), bends around (10,0) to (10,5), and the closing line goes on to (10,10), which the
    // curves alone would not reach.
    for (qsizetype i = 1; i < points.size(); ++i)
        path.quadTo(points[i - 1], (points[i - 1] + points[i]) / 2);
    path.lineTo(points.last());
    return path;
}

bool EditorAnnotation::isWhite(const QColor &color)
{
    // Only fully opaque white counts; a translucent white does not.
    return color.isValid() && color.rgba() == qRgba(255, 255, 255, 255);
}

QColor EditorAnnotation::textColor(const QColor &fill)
{
    // The palette's first colour serves as the ink on white, so the palette must not be empty and
    // its order matters here.
    return isWhite(fill) ? Theme::annotationColors().first().color : QColor(Qt::white);
}

bool EditorAnnotation::isPatchedRedaction() const
{
    const auto *redaction = std::get_if<Redaction>(&shape);
    return redaction && !redaction->patch.isNull();
}

void EditorAnnotation::draw(QPainter &painter, bool labelText) const
{
    // Hints, font, pen, opacity and composition mode are changed below, so the caller's painter
    // state is saved. A return inside a handler leaves only that handler, so restore() still runs.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor outline(0, 0, 0, 51);
    std::visit(
        Overloaded {
            [&](const Arrow &arrow) {
                const QPointF delta = arrow.tip - arrow.tail;
                const double length = std::hypot(delta.x(), delta.y());
                // Tail and tip on the same point give no direction to draw in. Written as a
                // negation, the test also turns away a length that is not a number.
                if (!(length > 0))
                    return;
                const double width = lineWidth.value_or(defaultArrowWidth);
                // At the default width of 5 the barbs are 18 long; an arrow only 20 long gets
                // barbs of 10, so the head never takes more than half the shaft.
                const double head = std::min(length * 0.5, width * 3.6);
                const double angle = std::atan2(delta.y(), delta.x());
                QPainterPath path(arrow.tail);
                path.lineTo(arrow.tip);
                // Stepping back from the tip along the shaft's angle, turned by the barb angle to
                // either side, gives the barbs' ends. Shaft and head form one path, so a
                // translucent colour does not darken where they meet.
                path.moveTo(arrow.tip - head * QPointF(std::cos(angle - barbAngle), std::sin(angle - barbAngle)));
                path.lineTo(arrow.tip);
                path.lineTo(arrow.tip - head * QPointF(std::cos(angle + barbAngle), std::sin(angle + barbAngle)));
                painter.strokePath(path, roundPen(color, width));
            },
            [&](const Rectangle &rectangle) {
                const QRectF r = rectangle.rect;
                // Small rectangles get a smaller corner: one of 12 by 40 uses 6 instead of 10, as
                // a corner cannot exceed half a side.
                const double radius = std::min({ r.width() / 2, r.height() / 2, 10.0 });
                QPainterPath path;
                path.addRoundedRect(r, radius, radius);
                painter.strokePath(path, roundPen(color, lineWidth.value_or(defaultStrokeWidth)));
            },
            [&](const Ellipse &ellipse) {
                QPainterPath path;
                path.addEllipse(ellipse.rect);
                painter.strokePath(path, roundPen(color, lineWidth.value_or(defaultStrokeWidth)));
            },
            [&](const Highlighter &highlighter) {
                QColor translucent = color;
                // This replaces whatever alpha the mark's colour had, so that the capture shows
                // through.
                translucent.setAlphaF(0.38f);
                painter.strokePath(smoothPath(highlighter.points), roundPen(translucent, highlighter.width));
            },
            [&](const Pen &pen) {
                painter.strokePath(smoothPath(pen.points), roundPen(color, lineWidth.value_or(defaultStrokeWidth)));
            },
            [&](const Label &label) {
                const double size = labelSize.value_or(defaultLabelSize);
                const QRectF r = labelRect(label.text, label.origin, size);
                // 8 at the default size of 15, growing with the font.
                const double radius = std::round(size * 8 / 15);
                QPainterPath bubble;
                bubble.addRoundedRect(r, radius, radius);
                painter.fillPath(bubble, color);
                // A white bubble would vanish on a white capture, so it gets a faint dark edge;
                // the step's disc does the same.
                if (isWhite(color))
                    painter.strokePath(bubble, QPen(outline, 0.5));
                if (labelText) {
                    const QFont font = labelFont(size);
                    painter.setFont(font);
                    painter.setPen(textColor(color));
                    // At size 15 the text starts 10 points in and 5 down. drawText() takes the
                    // baseline, not the top, hence the ascent added below.
                    const QPointF topLeft(r.left() + std::round(size * 2 / 3), r.top() + std::round(size / 3));
                    painter.drawText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), label.text);
                }
            },
            [&](const Step &step) {
                const double rho = step.radius;
                QPainterPath disc;
                disc.addEllipse(QRectF(step.centre.x() - rho, step.centre.y() - rho, 2 * rho, 2 * rho));
                painter.fillPath(disc, color);
                if (isWhite(color))
                    painter.strokePath(disc, QPen(outline, 0.5));
                // The digits follow the disc: the default radius of 16 gives 19 pixels.
                const QFont font = boldFont(std::round(rho * 1.19));
                const QFontMetricsF metrics(font);
                const QString number = QString::number(step.number);
                painter.setFont(font);
                painter.setPen(textColor(color));
                // The capital height is centred on the disc.
                painter.drawText(QPointF(step.centre.x() - metrics.horizontalAdvance(number) / 2,
                                     step.centre.y() + metrics.capHeight() / 2),
                    number);
            },
            [&](const Redaction &redaction) {
                if (redaction.patch.isNull())
                    return;
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                // The cover has to replace what lies under it, so an opacity or composition mode
                // set by the caller is overridden here until restore().
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                painter.setOpacity(1);
                painter.drawImage(redaction.rect, redaction.patch);
            },
        },
        shape);
    painter.restore();
}

QRectF EditorAnnotation::drawingBounds() const
{
    return std::visit(
        Overloaded {
            [&](const Arrow &arrow) {
                // The tip may lie left of or above the tail, hence normalized(). The margin has to
                // hold the barbs as well as the stroke: at width 5 they reach about 13 points
                // sideways including half the pen, and the margin is 20.
                return grown(QRectF(arrow.tail, arrow.tip).normalized(), 4 * lineWidth.value_or(defaultArrowWidth));
            },
            [&](const Rectangle &rectangle) { return grown(rectangle.rect, lineWidth.value_or(defaultStrokeWidth)); },
            [&](const Ellipse &ellipse) { return grown(ellipse.rect, lineWidth.value_or(defaultStrokeWidth)); },
            [&](const Highlighter &highlighter) { return grown(pointBounds(highlighter.points), highlighter.width); },
            [&](const Pen &pen) { return grown(pointBounds(pen.points), lineWidth.value_or(defaultStrokeWidth)); },
            [&](const Label &label) {
                // The 2 points leave room for the thin edge of a white bubble. isHit() uses the
                // same margin.
                return grown(labelRect(label.text, label.origin, labelSize.value_or(defaultLabelSize)), 2);
            },
            [&](const Step &step) {
                const double rho = step.radius;
                return grown(QRectF(step.centre.x() - rho, step.centre.y() - rho, 2 * rho, 2 * rho), 2);
            },
            [&](const Redaction &redaction) { return redaction.rect; },
        },
        shape);
}

QString EditorAnnotation::actionName() const
{
    // Looks the name up in the "EditorAnnotation" translation context; without a translation the
    // English text comes back.
    const auto tr = [](const char *text) { return QCoreApplication::translate("EditorAnnotation", text); };
    return std::visit(Overloaded {
                          [&](const Arrow &) { return tr("Arrow"); },
                          [&](const Rectangle &) { return tr("Rectangle"); },
                          [&](const Ellipse &) { return tr("Circle"); },
                          [&](const Highlighter &) { return tr("Highlighter"); },
                          [&](const Pen &) { return tr("Pen"); },
                          [&](const Label &) { return tr("Text"); },
                          [&](const Step &) { return tr("Step"); },
                          [&](const Redaction &redaction) { return EditorRedactionModes::title(redaction.mode); },
                      },
        shape);
}

bool EditorAnnotation::isEmpty() const
{
    return std::visit(
        Overloaded {
            [](const Arrow &arrow) {
                // Measured along the arrow, so (3,2) with a length of about 3.6 is too small,
                // while a flat arrow of 4 is kept. Rectangles need 4 on both sides, and one with a
                // negative width or height counts as too small, so they should arrive normalised.
                const QPointF d = arrow.tip - arrow.tail;
                return std::hypot(d.x(), d.y()) < 4;
            },
            [](const Rectangle &rectangle) { return rectangle.rect.width() < 4 || rectangle.rect.height() < 4; },
            [](const Ellipse &ellipse) { return ellipse.rect.width() < 4 || ellipse.rect.height() < 4; },
            [](const Highlighter &highlighter) { return highlighter.points.size() < 2; },
            [](const Pen &pen) { return pen.points.size() < 2; },
            [](const Label &label) { return label.text.isEmpty(); },
            [](const Step &) { return false; },
            [](const Redaction &redaction) {
                // Without a cover picture nothing would be drawn, so such a redaction is dropped
                // at any size.
                return redaction.patch.isNull() || redaction.rect.width() < 4 || redaction.rect.height() < 4;
            },
        },
        shape);
}

EditorAnnotation EditorAnnotation::offset(const QPointF &by) const
{
    // The visitor below changes the copy's shape, not this one's; colour, width, label size, step
    // number and cover picture come along as they are.
    EditorAnnotation moved = *this;
    const auto shift = [&](QList<QPointF> &points) {
        for (QPointF &p : points)
            p += by;
    };
    std::visit(Overloaded {
                   [&](Arrow &arrow) {
                       arrow.tail += by;
                       arrow.tip += by;
                   },
                   [&](Rectangle &rectangle) { rectangle.rect.translate(by); },
                   [&](Ellipse &ellipse) { ellipse.rect.translate(by); },
                   [&](Highlighter &highlighter) { shift(highlighter.points); },
                   [&](Pen &pen) { shift(pen.points); },
                   [&](Label &label) { label.origin += by; },
                   [&](Step &step) { step.centre += by; },
                   [&](Redaction &redaction) { redaction.rect.translate(by); },
               },
        moved.shape);
    return moved;
}

bool EditorAnnotation::isHit(const QPointF &p, double tolerance) const
{
    // The slack widens each shape except the redaction, whose plain rectangle is tested.
    const double t = tolerance;
    return std::visit(
        Overloaded {
            [&](const Arrow &arrow) {
                // The distance is taken from the middle of the stroke, so half its width is added:
                // width 5 with a tolerance of 6 hits up to 8.5 points away.
                const double half = lineWidth.value_or(defaultArrowWidth) / 2;
                return FramewrightGeometry::distance(p, { arrow.tail, arrow.tip }) <= t + half;
            },
            [&](const Rectangle &rectangle) {
                const double half = lineWidth.value_or(defaultStrokeWidth) / 2;
                // The whole area answers, not just the outline, so a click in the middle of a
                // rectangle picks it; the ellipse behaves alike.
                return inside(grown(rectangle.rect, t + half), p);
            },
            [&](const Ellipse &ellipse) {
                const double half = lineWidth.value_or(defaultStrokeWidth) / 2;
                const QRectF r = grown(ellipse.rect, t + half);
                // Keeps the divisions below from a zero or negative half-size.
                if (!(r.width() > 0) || !(r.height() > 0))
                    return false;
                // Scales the offset from the centre by the half-axes, which turns the ellipse into
                // a circle of radius 1. In one of 100 by 50, a point 40 right and 10 down gives
                // 0.64 + 0.16 and hits; 20 down gives 1.28 and misses.
                const double dx = (p.x() - r.center().x()) / (r.width() / 2);
                const double dy = (p.y() - r.center().y()) / (r.height() / 2);
                return dx * dx + dy * dy <= 1;
            },
            [&](const Highlighter &highlighter) {
                return FramewrightGeometry::distance(p, highlighter.points) <= t + highlighter.width / 2;
            },
            [&](const Pen &pen) {
                const double half = lineWidth.value_or(defaultStrokeWidth) / 2;
                return FramewrightGeometry::distance(p, pen.points) <= t + half;
            },
            [&](const Label &label) {
                const QRectF bubble = labelRect(label.text, label.origin, labelSize.value_or(defaultLabelSize));
                return inside(grown(bubble, 2 + t), p);
            },
            [&](const Step &step) {
                const double rho = step.radius;
                // Tests the square around the disc, so its corners hit too.
                return inside(grown(QRectF(step.centre.x() - rho, step.centre.y() - rho, 2 * rho, 2 * rho), 2 + t), p);
            },
            [&](const Redaction &redaction) { return inside(redaction.rect, p); },
        },
        shape);
}
