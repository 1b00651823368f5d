#pragma once

#include "FramewrightPixels/Redaction/EditorRedactionMode.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>

class QPainter;

// One mark on a capture, as a plain value. Geometry is in image points, origin at the image's top left,
// y down; the painter given to draw() has one unit per image point. The editor and the live drawing over
// a recording both draw their marks through this one type, so a mark looks the same everywhere.
struct EditorAnnotation
{
    struct Arrow
    {
        QPointF tail;
        QPointF tip;
    };
    struct Rectangle
    {
        QRectF rect;
    };
    // The ellipse inside the rectangle (made by the live drawing; the editor's tools make none).
    struct Ellipse
    {
        QRectF rect;
    };
    struct Highlighter
    {
        QList<QPointF> points;
        double width = 24;
    };
    struct Pen
    {
        QList<QPointF> points;
    };
    // The text's bubble has its top-left corner at origin.
    struct Label
    {
        QString text;
        QPointF origin;
    };
    struct Step
    {
        int number = 1;
        QPointF centre;
        double radius = 16;
    };
    // patch is the cover picture of the rectangle (null when none could be made).
    struct Redaction
    {
        QRectF rect;
        EditorRedactionMode mode = EditorRedactionMode::solid;
        QImage patch;
    };
    using Shape = std::variant<Arrow, Rectangle, Ellipse, Highlighter, Pen, Label, Step, Redaction>;

    Shape shape;
    QColor color;
    // Stroke width of arrows (5 when absent), rectangles, ellipses and pens (4 when absent).
    std::optional<double> lineWidth;
    // Font size of a label (15 when absent).
    std::optional<double> labelSize;

    static constexpr double defaultLabelSize = 15;

    // With labelText false a label draws its bubble only (while its text is typed in a field above it).
    void draw(QPainter &painter, bool labelText = true) const;
    // What the drawn mark covers.
    QRectF drawingBounds() const;
    // The undo name of making the mark: "Arrow", "Rectangle", "Circle", "Highlighter", "Pen", "Text",
    // "Step", or the redaction mode's title.
    QString actionName() const;
    // A just-drawn mark too small to keep.
    bool isEmpty() const;
    // A copy moved by the vector; a redaction keeps its old cover picture.
    EditorAnnotation offset(const QPointF &by) const;
    // Whether the point hits the mark, with `tolerance` image points of slack beyond the stroke.
    bool isHit(const QPointF &point, double tolerance) const;

    bool isHighlighter() const { return std::holds_alternative<Highlighter>(shape); }
    // A redaction that has a cover picture: part of the displayed image rather than a drawn mark.
    bool isPatchedRedaction() const;

    // The bubble of a label with that text at that origin for a font size.
    static QRectF labelRect(const QString &text, const QPointF &origin, double size = defaultLabelSize);
    // The bold general font of that size in image points.
    static QFont labelFont(double size = defaultLabelSize);
    // Pens and highlighters: quadratic curves through the midpoints between the points.
    static QPainterPath smoothPath(const QList<QPointF> &points);
    // The ink of text on a bubble or disc of that colour: the palette's ink on white, white otherwise.
    static QColor textColor(const QColor &fill);
    static bool isWhite(const QColor &color);
};
