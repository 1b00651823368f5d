#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSize>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

// What lies over the camera's picture in the bubble, made once for a size and an outline: the
// shape's coverage (a translucent window keeps only what the shape covers) or, for an opaque window,
// its background outside the shape, faded in by how little the shape covers each pixel; and the rim.
// Plain images that are never changed once made, so that the camera's thread can lay them over its
// pictures while the GUI thread makes new ones.
class CameraBubbleLayers
{
public:
    CameraBubbleLayers() = default;
    // `surround`: the background of an opaque window; nothing for a translucent one.
    CameraBubbleLayers(
        QSize size, qreal pixelRatio, double radiusShare, double rimWidth, std::optional<QColor> surround);

    // The outline of a bubble of this size: a rounded rectangle whose corner radius is this share
    // of the width (0.5 makes a circle, 0 a plain rectangle).
    static QPainterPath outlinePath(const QSizeF &size, double radiusShare);

    bool isNull() const { return m_pixelSize.isEmpty(); }
    QSize pixelSize() const { return m_pixelSize; }
    // Lays the layers over what the painter painted, in the bubble's own points.
    void paint(QPainter &painter) const;
    // The picture, of the layers' pixel size, with the layers laid over it: premultiplied ARGB, ready
    // to be copied to the window as it is.
    QImage finished(QImage picture) const;

private:
    QSize m_pixelSize;
    qreal m_pixelRatio = 1;
    bool m_translucent = true;
    QImage m_cut; // null for a plain rectangle
    QImage m_rim; // null without a rim
    // For each row of pixels, the span [first, last) that both layers leave as it is: most of a
    // picture, which finishing then never touches.
    std::vector<std::pair<int, int>> m_untouched;
};
