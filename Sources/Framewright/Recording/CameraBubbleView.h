#pragma once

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
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

Q_SIGNALS:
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
    QPainterPath outlinePath() const;
    void updateMask();
    // The pixel size the picture is painted at.
    QSize pixelSize() const;
    void buildLayers();

    QImage m_picture;
    // What every paint lays over the picture, built when the size or the outline changes: the shape's
    // coverage (a translucent window keeps only what it covers) or, for an opaque window, the
    // background outside the shape, and the rim. Null where there is nothing to lay.
    QImage m_cut;
    QImage m_rim;
    QSize m_layersSize;
    bool m_layersValid = false;
    double m_radiusShare = 0.5;
    double m_rimWidth = 2;
    std::optional<QPointF> m_start;
    std::optional<QPointF> m_last;
    bool m_dragged = false;
};
