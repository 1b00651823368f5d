#pragma once

#include "FramewrightCore/Recording/DrawingOptions.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>

// The geometry of one mark drawn on the screen while recording, in the drawing canvas's points.
struct InkShape
{
    struct Pen
    {
        QList<QPointF> points;
    };
    // A wide, translucent stroke.
    struct Marker
    {
        QList<QPointF> points;
    };
    struct Arrow
    {
        QPointF tail;
        QPointF head;
    };
    struct Rectangle
    {
        QRectF rect;
    };
    // Inside the rectangle.
    struct Ellipse
    {
        QRectF rect;
    };
    struct Text
    {
        QString text;
        QPointF point;
    };
    // A numbered disc centred on the point.
    struct Step
    {
        qint64 number = 0;
        QPointF point;
    };
    struct Redaction
    {
        QRectF rect;
        InkRedaction style = InkRedaction::solid;
    };
    using Kind = std::variant<Pen, Marker, Arrow, Rectangle, Ellipse, Text, Step, Redaction>;

    InkShape() = default;
    InkShape(const Kind &kind, ClickColor color, InkSize size);

    Kind kind;
    ClickColor color = ClickColor::ink;
    InkSize size = InkSize::medium;

    // A finished shape that is empty is not kept: a stroke of fewer than 2 points, an arrow shorter
    // than 4, a box narrower or lower than 4, a text of nothing but white space. A step never is.
    bool isEmpty() const;
    bool isMarker() const;
    bool isRedaction() const;
    std::optional<qint64> stepNumber() const;

    // Every point and rectangle shifted; text, number, style, colour and size kept.
    InkShape moved(const QPointF &by) const;

    // Whether the move tool picks the shape up at the point, with a tolerance for the stroke width.
    // drawn is the rectangle the drawing layer laid the text or step out in; other kinds ignore it.
    bool isHit(const QPointF &point, const QRectF &drawn) const;

    // Exact equality.
    friend bool operator==(const InkShape &a, const InkShape &b);
    friend bool operator!=(const InkShape &a, const InkShape &b) { return !(a == b); }
};
