/*
 * Converts live ink marks into the editor's annotations. annotation() looks up the colour, then
 * visits the shape's kind and fills in the matching annotation shape with the sizes that kind
 * uses, taken from InkSizes. Redactions also pass through the style mapping, which has an inverse
 * for the way back, and carry either the caller's patch or a shared placeholder image.
 */
#include "Framewright/Recording/InkShapeAnnotation.h"

#include "Framewright/Design/Theme.h"

#include <variant>

namespace {

// Joins several lambdas into one visitor, so overload resolution picks the one for the alternative
// held. An alternative that no lambda accepts stops the build.
template<class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Deduces the lambdas' types, which have no names to write out.
template<class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

namespace InkShapeAnnotation {

// The enum's value is the palette index, so both must keep the same order. Values past the end
// take the first colour, which requires a palette with at least one entry.
QColor color(ClickColor color)
{
    const QList<Theme::AnnotationColor> &palette = Theme::annotationColors();
    const auto index = qsizetype(color);
    return index < palette.size() ? palette.at(index).color : palette.first().color;
}

// Solid shares the final return, so a value outside the enumerators also covers completely instead
// of leaving the mode undefined.
EditorRedactionMode redactionMode(InkRedaction style)
{
    switch (style) {
    case InkRedaction::pixelate:
        return EditorRedactionMode::pixelate;
    case InkRedaction::blur:
        return EditorRedactionMode::blur;
    case InkRedaction::solid:
        break;
    }
    return EditorRedactionMode::solid;
}

InkRedaction inkRedaction(EditorRedactionMode mode)
{
    switch (mode) {
    case EditorRedactionMode::pixelate:
        return InkRedaction::pixelate;
    case EditorRedactionMode::blur:
        return InkRedaction::blur;
    case EditorRedactionMode::solid:
        break;
    }
    return InkRedaction::solid;
}

// Fields that a kind doesn't set, such as the line width of a marker or a text, keep the defaults
// of EditorAnnotation.
EditorAnnotation annotation(const InkShape &shape, const QImage &patch)
{
    using A = EditorAnnotation;
    A result;
    result.color = color(shape.color);
    const double line = InkSizes::lineWidth(shape.size);
    std::visit(Overloaded {
                   [&](const InkShape::Pen &pen) {
                       result.shape = A::Pen { pen.points };
                       result.lineWidth = line;
                   },
                   [&](const InkShape::Marker &marker) {
                       result.shape = A::Highlighter { marker.points, InkSizes::markerWidth(shape.size) };
                   },
                   [&](const InkShape::Arrow &arrow) {
                       result.shape = A::Arrow { arrow.tail, arrow.head };
                       result.lineWidth = line;
                   },
                   [&](const InkShape::Rectangle &rectangle) {
                       result.shape = A::Rectangle { rectangle.rect };
                       result.lineWidth = line;
                   },
                   [&](const InkShape::Ellipse &ellipse) {
                       result.shape = A::Ellipse { ellipse.rect };
                       result.lineWidth = line;
                   },
                   [&](const InkShape::Text &text) {
                       result.shape = A::Label { text.text, text.point };
                       result.labelSize = InkSizes::textSize(shape.size);
                   },
                   [&](const InkShape::Step &step) {
                       // The size is given as a diameter and halved here: 30 becomes 15.
                       result.shape = A::Step { int(step.number), step.point, InkSizes::stepDiameter(shape.size) / 2 };
                   },
                   [&](const InkShape::Redaction &redaction) {
                       result.shape = A::Redaction { redaction.rect, redactionMode(redaction.style),
                           patch.isNull() ? coverPlaceholder() : patch };
                   },
               },
        shape.kind);
    return result;
}

// Built once, on the first call, and kept until the program ends, so the returned reference stays
// valid and covers without a patch share its pixels.
const QImage &coverPlaceholder()
{
    static const QImage placeholder = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // The desktop's neutral grey of a control that is not ready yet.
        image.fill(QColor(142, 142, 147));
        return image;
    }();
    return placeholder;
}

} // namespace InkShapeAnnotation
