#pragma once

#include "Framewright/Recording/CameraBubbleLayers.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <optional>

// The camera bubble's content: the latest picture under a round or rounded-square mask with a white
// rim, and the pointer handling that tells a drag from a click. Movements are reported in global
// desktop points, so they stay right while the window moves under the pointer.
class CameraBubbleView : public QWidget
{
    Q_OBJECT

public:
    // A press and release that never strayed further than this from the press point is a click.
    static constexpr double clickSlop = 3;

    explicit CameraBubbleView(QWidget *parent = nullptr);

    // The corner radius as a share of the width (0.5 makes a circle) and the rim's width.
    void setOutline(double radiusShare, double rimWidth);
    double radiusShare() const { return m_radiusShare; }
    double rimWidth() const { return m_rimWidth; }
    // A picture with an alpha channel already carries the shape and the rim (the camera's thread laid
    // `layers()` over it); one the camera's thread already wrote to the window is only kept, for the
    // next time the window is painted.
    void setPicture(const QImage &picture, bool onScreen = false);
    const QImage &picture() const { return m_picture; }
    // What lies over the picture at the view's present size and outline.
    const CameraBubbleLayers &layers() const { return m_layers; }

Q_SIGNALS:
    // The view's size or outline changed: new layers.
    void layersChanged();
    // The pointer moved this far (y downwards) since the last report, once the drag is under way.
    void dragged(QPointF delta);
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateMask();
    // The pixel size the picture is painted at.
    QSize pixelSize() const;
    void buildLayers();

    QImage m_picture;
    CameraBubbleLayers m_layers;
    double m_radiusShare = 0.5;
    double m_rimWidth = 2;
    std::optional<QPointF> m_start;
    std::optional<QPointF> m_last;
    bool m_dragged = false;
};
